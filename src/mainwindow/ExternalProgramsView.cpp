// The file list's double click and the menu commands that hand files and folders to the
// editor, the comparison tool, the file manager and the desktop's default program.

#include "mainwindow/ForvikForm.h"
#include "mainwindow/KesSortListView.h"

// Adds to the caller's map one handler for each menu item name, replacing an entry the name
// already has. The handlers capture this, so they may run only while the window exists.
void TForvikForm::AddExternalProgramHandlers(std::map<QString, std::function<void()>>& Handlers) {
  // The init capture copies the enumerator into the lambda, since the loop's variables end with
  // their iteration, long before a menu item is clicked.
  for (auto [name, sender] : {std::pair{"Edit1", TOpenSender::Edit}, std::pair{"EditLeftFile1", TOpenSender::EditLeft},
                              std::pair{"EditRightFile1", TOpenSender::EditRight},
                              std::pair{"Windiff1", TOpenSender::Windiff}, std::pair{"Open1", TOpenSender::Open},
                              std::pair{"OpenLeftFile1", TOpenSender::OpenLeft},
                              std::pair{"OpenRightFile1", TOpenSender::OpenRight},
                              std::pair{"AddToRevkeep1", TOpenSender::AddToRevkeep}})
    Handlers[QLatin1String(name)] = [this, sender = sender] { FileCommands.ListView1DblClick(sender); };
  for (auto [name, side] : {std::pair{"ListViewExploreLeft1", ExploreLeft}, std::pair{"ListViewExploreRight1", ExploreRight},
                            std::pair{"ListViewExploreBoth1", ExploreBoth}})
    Handlers[QLatin1String(name)] = [this, side = side] { FileCommands.Exploreleft1Click(side); };
  for (auto [name, side] : {std::pair{"TreeViewExploreLeft", ExploreLeft}, std::pair{"TreeViewExploreRight", ExploreRight},
                            std::pair{"TreeViewExploreBoth", ExploreBoth}})
    Handlers[QLatin1String(name)] = [this, side = side] { FileCommands.TreeViewExploreClick(side); };
  // The map's handlers call the engine directly and leave the wrapping to whoever runs them. This
  // connection has no such caller, so it goes through RunFileCommand itself, which brings the
  // controls up to date when StartFileCommand returns true.
  QObject::connect(Ui.ListView1, &QAbstractItemView::doubleClicked, this,
                   [this] { RunFileCommand([this] { FileCommands.ListView1DblClick(TOpenSender::FileList); }); });
}
