/*
 * Builds the fixed-size About dialog: a band of pictures, the program's name and version,
 * clickable text rows, a row of icons and an OK button. Showing it restores the window's position
 * and starts a timer that moves the program icon through the band. When the icon turns at an edge,
 * three of the pictures go on to the next of six colour schemes. Closing saves the position and
 * stops the timer. The direction of movement is shared by all instances and outlives each of them.
 */
#include "mainwindow/AboutBox.h"

#include "foundation/ProgramVersion.h"
#include "foundation/SettingsFolder.h"
#include "mainwindow/DesignScale.h"
#include "mainwindow/ImageLists.h"
#include "mainwindow/StatusColourRecolour.h"
#include "mainwindow/WindowPlacement.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString WebAddress = QStringLiteral("https://forvik.sourceforge.io/");
const QString MailAddress = QStringLiteral("forvik@users.sourceforge.net");

// Directions of the bouncing icon: kept from one showing to the next.
int gHorizontal = 1;
// 1 moves right or down, -1 left or up; Timer1Timer multiplies it by its step of 10 pixels.
int gVertical = 1;

// A label that runs a function when the left button is released on it. With an empty function it
// is plain text and keeps the normal cursor, so one helper can make both kinds of row.
class TClickLabel : public QLabel {
 public:
  TClickLabel(const QString& Text, QWidget* Parent, std::function<void()> OnClick)
      : QLabel(Text, Parent), FOnClick(std::move(OnClick)) {
    if (FOnClick) setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* Event) override {
    if (FOnClick && Event->button() == Qt::LeftButton) FOnClick();
    QLabel::mouseReleaseEvent(Event);
  }

 private:
  std::function<void()> FOnClick;
};

// Clang is tested first because it defines __GNUC__ as well. The compiler version is fixed at
// build time, whereas qVersion() names the Qt library the program is running with.
QString BuildTag() {
#if defined(__clang__)
  const QString compiler = QStringLiteral("Clang %1.%2").arg(__clang_major__).arg(__clang_minor__);
#elif defined(__GNUC__)
  const QString compiler = QStringLiteral("GCC %1.%2").arg(__GNUC__).arg(__GNUC_MINOR__);
#else
  const QString compiler = QStringLiteral("C++");
#endif
  return compiler + QStringLiteral(", Qt ") + QLatin1String(qVersion());
}

void SetColour(QLabel* Label, const QColor& Colour) {
  QPalette palette = Label->palette();
  palette.setColor(QPalette::WindowText, Colour);
  Label->setPalette(palette);
}

}  // namespace

TAboutBox::TAboutBox(QWidget* Owner) : QDialog(Owner), FMainIcon(BuildMainIcon()) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("About"));
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  // The design's width grows with the font; the texts wrap within it.
  const int width = ScaledPixels(294, DesignScale(font()));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 8);
  column->setSpacing(3);
  // The width less the column's left and right margins of 8. The pictures are placed by hand
  // before any layout has run, so Panel1's own width cannot be used yet.
  const int panelWidth = width - 16;

  // The top area: the bouncing icon moves freely in a band of its own at the top, with the
  // three pictures in the band's other corners; the name and the version stand below the band.
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  // The program icon and three status pictures (left only, identical, right only), enlarged
  // without smoothing so that their status colours stay exact for the colour schemes.
  const QList<QImage> statuses = BuildImageList1();
  // The pictures get fixed positions and stay outside Panel1's layout, which would otherwise move
  // the icon back whenever it is recalculated.
  auto picture = [this](const char* Name, const QImage& Image, int X, int Y) {
    auto* label = new QLabel(Panel1);
    label->setObjectName(QLatin1String(Name));
    label->setPixmap(QPixmap::fromImage(Image.scaled(32, 33, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    label->setGeometry(X, Y, 32, 33);
    return label;
  };
  // Top margin 8, picture height 33 and a gap of 16 put the lower row at 57.
  const int lowerRow = 8 + 33 + 16;
  // value() gives a null image when the list is too short, where indexing would fail.
  Image1 = picture("Image1", statuses.value(1), panelWidth - 16 - 32, 8);
  Image2 = picture("Image2", statuses.value(5), 8, lowerRow);
  Image3 = picture("Image3", statuses.value(4), panelWidth - 16 - 32, lowerRow);
  // Created after the other three pictures, so it is stacked above them and passes in front.
  ProgramIcon = picture("ProgramIcon", FMainIcon, 8, 8);
  // The icon turns back before its bottom passes the lower pictures' bottom by 10.
  const int band = Image3->y() + Image3->height() + 10;
  auto* titles = new QVBoxLayout(Panel1);
  // The band is 57 + 33 + 10 = 100 high. Timer1Timer turns the icon at the same bound, so a change
  // to one needs the same change to the other, or the icon runs over the name.
  titles->setContentsMargins(0, band, 0, 0);
  titles->setSpacing(2);
  ProductName = new QLabel(QStringLiteral("Forvik"), Panel1);
  ProductName->setObjectName(QStringLiteral("ProductName"));
  QFont bold = ProductName->font();
  bold.setBold(true);
  bold.setPointSize(bold.pointSize() + 6);
  ProductName->setFont(bold);
  ProductName->setAlignment(Qt::AlignCenter);
  titles->addWidget(ProductName);
  lblVersion = new QLabel(QStringLiteral("Version ") + ProgramVersion() + QStringLiteral(" (x64) ") + BuildTag(), Panel1);
  lblVersion->setObjectName(QStringLiteral("lblVersion"));
  lblVersion->setAlignment(Qt::AlignCenter);
  lblVersion->setWordWrap(true);
  titles->addWidget(lblVersion);
  column->addWidget(Panel1);

  // Appends one wrapped, centred row to the column; the order of the calls is the order on screen.
  auto text = [this, column](const QString& Name, const QString& Caption, const QColor& Colour,
                             std::function<void()> OnClick = {}) {
    auto* label = new TClickLabel(Caption, this, std::move(OnClick));
    label->setObjectName(Name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    SetColour(label, Colour);
    column->addWidget(label);
    return static_cast<QLabel*>(label);
  };
  const auto openWeb = [] { QDesktopServices::openUrl(QUrl(WebAddress)); };
  const auto openMail = [] {
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + MailAddress + QStringLiteral("?subject=Forvik ") + ProgramVersion()));
  };
  Comments2 = text(QStringLiteral("Comments2"),
                   QStringLiteral("Forvik is freeware. It is provided as is, without warranty of any kind."), Qt::blue);
  const QString notice = QStringLiteral("Copyright 2024-2026 the Forvik developers");
  const QString credit = QStringLiteral("libzip (https://libzip.org/)");
  // The caption is captured by value because the click comes long after the constructor's locals
  // are gone.
  const auto openCredit = [credit] {
    const QString address = CreditAddress(credit);
    if (!address.isEmpty()) QDesktopServices::openUrl(QUrl(address));
  };
  const std::tuple<const char*, QString, QColor, std::function<void()>> rows[] = {
      {"Label1", notice, Qt::blue, {}},
      {"Label2", WebAddress, Qt::blue, openWeb},
      {"Label3", QStringLiteral("Licensed for free use, 2024-2026"), Qt::blue, {}},
      {"Label4", QStringLiteral("Written by the Forvik developers"), Qt::blue, openMail},
      {"Label6", MailAddress, Qt::blue, openMail},
      {"Label5", QStringLiteral("The authors accept no liability for any loss or damage caused by its use."), Qt::blue, {}},
      {"Label7", QStringLiteral("Forvik contains the following great components:"), Qt::blue, {}},
      {"Label9", QStringLiteral("Qt for its windows, files and threads"), Qt::red, {}},
      {"Label10", credit, Qt::red, openCredit},
      {"Label8", QStringLiteral("Icon drawn for Forvik"), Qt::red, {}}};
  for (const auto& [name, caption, colour, click] : rows) Labels.append(text(QLatin1String(name), caption, colour, click));
  // The result is used without a test, so the table above must keep a row named "Label2".
  findChild<QLabel*>(QStringLiteral("Label2"))->setToolTip(QStringLiteral("Start browser for Forvik webpage"));

  FlowPanel = new QWidget(this);
  FlowPanel->setObjectName(QStringLiteral("FlowPanel"));
  // A layout constructed with a widget installs itself there, which is why layout() can be used on
  // the next line.
  new QHBoxLayout(FlowPanel);
  FlowPanel->layout()->setContentsMargins(0, 0, 0, 0);
  FlowPanel->layout()->setSpacing(0);
  column->addWidget(FlowPanel);
  // The stretch takes up spare height, which keeps the OK button at the bottom when the texts need
  // less than the design's height.
  column->addStretch(1);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("OKButton"));
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  column->addWidget(ok, 0, Qt::AlignHCenter);

  // As high as the design, or as the texts need at the width.
  setFixedSize(width, std::max(436, column->totalHeightForWidth(width)));

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(200);
  QObject::connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

// Splits at spaces and parentheses and returns the second piece: "libzip (address)" gives "libzip"
// and the address. The component's name must therefore be a single word. A caption with fewer than
// two pieces gives an empty text, and the click then opens nothing.
QString TAboutBox::CreditAddress(const QString& Caption) {
  const QStringList pieces = Caption.split(QRegularExpression(QStringLiteral("[ ()]")), Qt::SkipEmptyParts);
  return pieces.size() >= 2 ? pieces[1] : QString();
}

void TAboutBox::FillIconPanel() {
  // showEvent calls this at each showing; the test keeps a second showing from adding eight more
  // icons.
  if (!FlowPanel->findChildren<QLabel*>().isEmpty()) return;
  // Eight icons of 64 x 64 do not fit the box's width side by side: they overlap as a row.
  const QPixmap icon = QPixmap::fromImage(FMainIcon.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  // Eight labels of 32 pixels take 256, which fits the 278 available at the unscaled design width.
  for (int i = 0; i < 8; ++i) {
    auto* image = new QLabel(FlowPanel);
    image->setPixmap(icon.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    FlowPanel->layout()->addWidget(image);
  }
}

void TAboutBox::showEvent(QShowEvent* Event) {
  // Only the position is wanted from the stored entry. The size worked out in the constructor for
  // the present font is remembered here and set again after the restore.
  const QSize size = this->size();
  RestoreWindowPos(this, GetSettingsDir() + QStringLiteral("Forvik.ini"));
  resize(size);
  FillIconPanel();
  QDialog::showEvent(Event);
  Timer1->start();
  // The first step is made at once instead of 200 ms after the window appears.
  Timer1Timer();
}

// QDialog's accept and reject both end here, so OK and Escape alike save the position. It is saved
// before QDialog::done hides the window.
void TAboutBox::done(int Result) {
  SaveWindowPos(this, GetSettingsDir() + QStringLiteral("Forvik.ini"));
  Timer1->stop();
  QDialog::done(Result);
}

void TAboutBox::Timer1Timer() {
  bool bounced = false;
  const QRect icon = ProgramIcon->geometry();
  // Tests where the next step would put the right edge, but where the left edge is now. With a
  // panel width of 278 the icon goes 8, 18 ... 238, turns because 238 + 10 + 32 reaches 278, comes
  // back to -2 and turns there.
  if (icon.left() + 10 * gHorizontal + icon.width() >= Panel1->width() || icon.left() <= 1) {
    gHorizontal = -gHorizontal;
    bounced = true;
  }
  // The same vertically, with the bound 100: from 8 the icon gets down to 58, where 58 + 10 + 33 =
  // 101 turns it back to 48.
  if (icon.top() + 10 * gVertical + icon.height() >= Image3->y() + Image3->height() + 10 || icon.top() <= 1) {
    gVertical = -gVertical;
    bounced = true;
  }
  ProgramIcon->move(icon.left() + 10 * gHorizontal, icon.top() + 10 * gVertical);
  if (!bounced) return;
  for (QLabel* image : {ProgramIcon, Image1, Image3}) RecolorImage(image);
  // Advanced only after the loop, because RecolorImage takes FColorScheme as the scheme the
  // pictures have now. Image2 is not in the loop and keeps its colours.
  FColorScheme = FColorScheme == 5 ? 0 : FColorScheme + 1;
}

// Goes from the current scheme to the next by way of scheme 0, leaving out a half that would start
// or end there needlessly: from 0 only 0 to 1 runs, from 2 both 2 to 0 and 0 to 3, from 5 only 5
// to 0.
void TAboutBox::RecolorImage(QLabel* Image) {
  QImage picture = Image->pixmap().toImage();
  if (FColorScheme != 0) RecolorBitmap(picture, picture, FColorScheme, 0);
  const int next = (FColorScheme + 1) % 6;
  if (next != 0) RecolorBitmap(picture, picture, 0, next);
  Image->setPixmap(QPixmap::fromImage(picture));
}

// Recolours all four pictures, Image2 included, between two schemes given by the caller, again by
// way of scheme 0. OldScheme must be the one the pictures are drawn in. FColorScheme, which the
// bouncing uses, is neither read nor changed.
void TAboutBox::RecolorPictures(int OldScheme, int NewScheme) {
  for (QLabel* image : {ProgramIcon, Image1, Image2, Image3}) {
    QImage picture = image->pixmap().toImage();
    if (OldScheme != 0) RecolorBitmap(picture, picture, OldScheme, 0);
    if (NewScheme != 0) RecolorBitmap(picture, picture, 0, NewScheme);
    image->setPixmap(QPixmap::fromImage(picture));
  }
}
