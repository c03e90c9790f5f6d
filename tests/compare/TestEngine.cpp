/*
 * Lets tests drive a compare engine without a user, and without a disk where memory trees are set.
 * The fixture gets its engine from a factory, exposes the engine's parts as references and
 * forwards calls to it. In the other direction the scripted engine hands message boxes, message
 * processing and tree focus back to the fixture, which answers from a queue or runs a hook;
 * synchronizations can be recorded there instead of run. The free functions build list entries
 * with fixed times, turn the result tree into text for comparison, and run programs or read files.
 */
#include "ScriptedEngine.h"

#include "compare/EngineLog.h"
#include "foundation/EntryList.h"
#include "foundation/NodePaths.h"

#include <QFile>
#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

TTestEngine::TTestEngine() : TTestEngine([](TTestEngine& Fixture) { return std::make_unique<TScriptedEngine>(Fixture); }) {}

// The references bind to members of *FEngine, so the engine must exist before them and must not be
// replaced while the fixture lives. Make receives the fixture before those references are bound,
// so a factory may store it but must not use them yet.
TTestEngine::TTestEngine(TMakeEngine Make)
    : FEngine(Make(*this)),
      Result(FEngine->Result),
      View(FEngine->View),
      Scan(FEngine->Scan),
      ScanStart(FEngine->ScanStart),
      FileSummary(FEngine->FileSummary),
      Changes(FEngine->Changes),
      Listings(FEngine->Listings),
      Classifier(FEngine->Classifier),
      SideFiles(FEngine->SideFiles),
      Snapshots(FEngine->Snapshots),
      StatusTexts(FEngine->StatusTexts),
      Commands(FEngine->Commands),
      SelectionCommands(FEngine->SelectionCommands),
      StatusBar1(FEngine->StatusBar1),
      CommandLineRun(FEngine->CommandLineRun),
      Options(FEngine->Options),
      ShowFlags(FEngine->ShowFlags),
      ViewSettings(FEngine->ViewSettings),
      StatusLine(FEngine->StatusLine),
      CommandLine(FEngine->CommandLine),
      FileCommandDialogs(FEngine->FileCommandDialogs),
      Tally(FEngine->Tally),
      ExternalPrograms(FEngine->ExternalPrograms),
      StoredDialogs(FEngine->StoredDialogs),
      gBusyState(FEngine->gBusyState),
      gPreviousBusyState(FEngine->gPreviousBusyState),
      FHaltNow(FEngine->FHaltNow),
      gNameCompare(FEngine->gNameCompare),
      FApplicationTerminateRequested(FEngine->FApplicationTerminateRequested) {}

// Boxes still queued at the end fail the test, so a test cannot pass when a question it expected
// was not asked.
TTestEngine::~TTestEngine() {
  for (const TScriptedBox& box : FBoxes) ADD_FAILURE() << "expected box never shown: " << box.TextPart.toStdString();
}

TSide& TTestEngine::Side(bool IsLeft) { return FEngine->Side(IsLeft); }
const TSide& TTestEngine::Side(bool IsLeft) const { return FEngine->Side(IsLeft); }
std::array<TSide, 2>& TTestEngine::Sides() { return FEngine->Sides(); }

void TTestEngine::EnterBusyState(TBusyState State) { FEngine->EnterBusyState(State); }
void TTestEngine::LeaveBusyState() { FEngine->LeaveBusyState(); }
void TTestEngine::SetStatusText(const QString& Text) { FEngine->SetStatusText(Text); }
void TTestEngine::SetStatusTextThrottled(const QString& Text) { FEngine->SetStatusTextThrottled(Text); }
void TTestEngine::ShowFolderCountPanel() { FEngine->ShowFolderCountPanel(); }
bool TTestEngine::SetNodeImageFromStatus(TTreeNode* Node, DirectoryStatus Status) {
  return FEngine->SetNodeImageFromStatus(Node, Status);
}
void TTestEngine::SetNodeSelectedImageFromStatus(TTreeNode* Node, DirectoryStatus Status) {
  FEngine->SetNodeSelectedImageFromStatus(Node, Status);
}
TFileCommandHost& TTestEngine::CommandHost() { return FEngine->CommandHost(); }
TSettingsHost& TTestEngine::SettingsHost() { return FEngine->SettingsHost(); }
void TTestEngine::Log(const QString& Message) const { FEngine->Log(Message); }
bool TTestEngine::StartFileCommand(const std::function<void()>& Command) { return FEngine->StartFileCommand(Command); }
bool TTestEngine::CriticalSectionEntered() const { return FEngine->CriticalSectionEntered(); }
void TTestEngine::RebuildFileList(bool KeepView) { FEngine->EngineRebuildFileList(KeepView); }

// Wraps the engine's own guard, which is taken on construction and released when the wrapper is
// destroyed.
struct TTestEngine::TTreeBusyGuard::THeld {
  explicit THeld(TForvikEngine& Engine) : Guard(Engine) {}
  TForvikEngine::TTreeBusyGuard Guard;
};

TTestEngine::TTreeBusyGuard::TTreeBusyGuard(TTestEngine& Engine) : FHeld(std::make_unique<THeld>(*Engine.FEngine)) {}

// Defined here because the unique_ptr needs the complete THeld to delete it.
TTestEngine::TTreeBusyGuard::~TTreeBusyGuard() = default;

// Boxes are answered in the order they were queued, so calls must follow the order in which the
// engine will ask.
void TTestEngine::ExpectBox(const QString& TextPart, int Answer) { FBoxes.push_back({TextPart, Answer}); }

// Readies both sides for tests that do not press the scan button. The typed roots are set before
// UpdateNodeNames, and the file spaces are then made from Root, not from TypedRoot.
void TTestEngine::UseRoots(const QString& Left, const QString& Right) {
  Side(true).TypedRoot = Left;
  Side(false).TypedRoot = Right;
  ScanStart.UpdateNodeNames();
  ScanStart.CreateFileSpaces(Side(true).Root, true);
  ScanStart.CreateFileSpaces(Side(false).Root, false);
  ScanStart.ClearResults(true);
}

int TTestEngine::AnswerBox(const QString& Text) {
  if (FBoxes.empty()) {
    // A box nobody queued fails the test, but an answer is still returned so that the engine's
    // call can finish.
    ADD_FAILURE() << "unexpected box: " << Text.toStdString();
    return 2;
  }
  // Copied, because pop_front destroys the queued element. A box with the wrong text is still used
  // up and answered, so later boxes stay in step.
  const TScriptedBox box = FBoxes.front();
  FBoxes.pop_front();
  EXPECT_TRUE(Text.contains(box.TextPart)) << "box: " << Text.toStdString() << "\nexpected: " << box.TextPart.toStdString();
  return box.Answer;
}

std::unique_ptr<TFileSpace> TTestEngine::NewFileSpace(const TLocation& Location, bool IsLeft) {
  const std::shared_ptr<TMemoryTree>& tree = IsLeft ? LeftTree : RightTree;
  // A memory tree replaces the engine's choice for local locations on its own side. With only
  // LeftTree set, a local location on the right still gets the engine's file space.
  if (tree && Location.Kind == TFileSpaceKind::Local) return std::make_unique<TFileSpaceMemory>(tree);
  return FEngine->EngineNewFileSpace(Location, IsLeft);
}

TModalResult TTestEngine::ShowSelSnapshotForm() { return FEngine->EngineShowSelSnapshotForm(); }

std::optional<int> TTestEngine::UploadClockOffsetOf(const TFileSpace* Space) const {
  return FEngine->EngineUploadClockOffsetOf(Space);
}

int TScriptedEngine::MessageBox(const QString& Text, const QString&, std::uint32_t) { return FFixture.AnswerBox(Text); }

void TScriptedEngine::ProcessPendingMessages() {
  // Counted before the hook runs, so a hook sees 1 during the first call.
  ++FFixture.ProcessMessagesCalls;
  if (FFixture.OnProcessMessages) FFixture.OnProcessMessages();
}

void TScriptedEngine::FocusTreeView() {
  if (FFixture.OnFocusTree) FFixture.OnFocusTree();
}

void TScriptedEngine::RunCommandLineSynchronization(TWhere SourceSide, DirectoryStatus DelCritFiles,
                                                    DirectoryStatus CopyCritFiles, DirectoryStatus DelCritDirs,
                                                    DirectoryStatus CreateCritDirs, bool Backup) {
  if (!FFixture.RecordSynchronization) {
    // The qualified name reaches the base class; a plain call would come back to this override
    // without end.
    TForvikEngine::RunCommandLineSynchronization(SourceSide, DelCritFiles, CopyCritFiles, DelCritDirs, CreateCritDirs,
                                                 Backup);
    return;
  }
  // The confirmation setting is stored as it stands at the moment of the call, next to the
  // arguments.
  FFixture.Synchronizations.push_back({SourceSide, DelCritFiles, CopyCritFiles, DelCritDirs, CreateCritDirs, Backup,
                                       Options.CurrentOptionsRecord->ShowConfirmationDialog});
}

// Gives a fixed base time moved by Seconds. A tick is 100 ns, so 1.5 adds 15,000,000 ticks; the
// sum is signed so that negative seconds give earlier times.
FILETIME TestTime(double Seconds) {
  const FILETIME base = UnixTimeToFileTime(1592222400);  // 2020-06-15 12:00:00 UTC
  return FILETIME::fromTicks(std::uint64_t(std::int64_t(base.ticks()) + std::int64_t(Seconds * 1e7)));
}

// Returns a newly allocated entry that the caller has to take over. Write and creation time are
// the same, and dwReserved1 is 1 unless the size is 0.
TClWin32FindData* MakeEntry(const QString& Name, std::int64_t Size, double Seconds, DWORD Attributes) {
  auto* entry = new TClWin32FindData;
  entry->Win32FindData.cFileName = Name;
  entry->Win32FindData.setFileSize(Size);
  entry->Win32FindData.ftLastWriteTime = TestTime(Seconds);
  entry->Win32FindData.ftCreationTime = TestTime(Seconds);
  entry->Win32FindData.dwFileAttributes = Attributes;
  entry->Win32FindData.dwReserved1 = Size ? 1 : 0;
  entry->FContentsReadable = true;
  return entry;
}

void AddEntry(TSortStringList* List, TClWin32FindData* Entry) {
  // The list is keyed by NameKey of the name, not by the name itself; DumpEntries prints both.
  List->AddObject(NameKey(Entry->Win32FindData.cFileName), Entry);
}

namespace {

// Writes a node, its file rows and then its children. At depth 2 the node is indented by four
// spaces and its files by six.
void DumpNode(TTestEngine& Engine, TTreeNode* Node, int Depth, QString& Out) {
  const QString indent(2 * Depth, u' ');
  Out += indent + Node->Text + u' ' + QString::number(Node->ImageIndex) + u'\n';
  TCompareRows rows;
  Engine.Classifier.CompareFilesInDirectory(NodePath(Node, u'/'), Node, false, &rows);
  for (const std::unique_ptr<CompareData>& row : rows)
    Out += indent + QStringLiteral("  ") + row->Name.mid(row->Name.lastIndexOf(u'/') + 1) + QStringLiteral(": ") +
           CompareStatusText(row->ImageIndex) + u'\n';
  for (int i = 0; i < Node->Count(); ++i) DumpNode(Engine, Node->Item(i), Depth + 1, Out);
}

}  // namespace

QString DumpTree(TTestEngine& Engine) {
  // The flags are all turned on for the dump, so rows the current view would hide are written too,
  // and put back afterwards so that the dump leaves the view settings unchanged.
  bool* const flags[] = {&Engine.ShowFlags.gbShowNormal, &Engine.ShowFlags.gbShowLeftOnly,
                         &Engine.ShowFlags.gbShowLeftNewer, &Engine.ShowFlags.gbShowRightOnly,
                         &Engine.ShowFlags.gbShowRightNewer};
  bool saved[5];
  for (int i = 0; i < 5; ++i) {
    saved[i] = *flags[i];
    *flags[i] = true;
  }
  QString out;
  for (TTreeNode* node = Engine.Result.TreeView1.Items.GetFirstNode(); node; node = node->getNextSibling())
    DumpNode(Engine, node, 0, out);
  for (int i = 0; i < 5; ++i) *flags[i] = saved[i];
  return out;
}

namespace {

QString SideText(const TSortStringList* Files, bool NotListable, DWORD Attr, const FILETIME& Time,
                 const FILETIME& Creation) {
  // NotListable is tested first and wins over a list. An empty list still counts as listed; a null
  // one is absent.
  const QString presence = NotListable ? QStringLiteral("unknown") : Files ? QStringLiteral("listed") : QStringLiteral("absent");
  return QStringLiteral("%1 attr %2 time %3 created %4")
      .arg(presence)
      .arg(Attr, 0, 16)
      .arg(Time.ticks())
      .arg(Creation.ticks());
}

void DumpEntries(const TSortStringList* Files, const QString& Indent, const QString& Side, QString& Out) {
  // A null list writes nothing, since Files is tested before Count is called.
  for (int i = 0; Files && i < Files->Count(); ++i) {
    const TClWin32FindData* e = EntryAt(*Files, i);
    const WIN32_FIND_DATAW& d = e->Win32FindData;
    // The bracketed text is the list's key. The masks are three digits for name, age and size, so
    // 010 means masked by age alone; attributes are in hex.
    Out += QStringLiteral("%1%2 %3 [%4] size %5 time %6 created %7 attr %8 masks %9%10%11 readable %12 md5 %13\n")
               .arg(Indent, Side, d.cFileName, Files->Strings(i))
               .arg(d.fileSize())
               .arg(d.ftLastWriteTime.ticks())
               .arg(d.ftCreationTime.ticks())
               .arg(d.dwFileAttributes, 0, 16)
               .arg(int(e->IsMaskedByName))
               .arg(int(e->IsMaskedByAge))
               .arg(int(e->IsMaskedBySize))
               .arg(int(e->FContentsReadable))
               .arg(e->FMD5);
  }
}

void DumpNodeData(const TTreeNode* Node, int Depth, QString& Out) {
  const QString indent(2 * Depth, u' ');
  Out += indent + Node->Text + QStringLiteral(" image %1/%2\n").arg(Node->ImageIndex).arg(Node->SelectedIndex);
  // A node without data gets just its image line, and its children are still visited.
  if (const TBothDirInfo* d = Node->Data) {
    Out += indent + QStringLiteral("  L ") +
           SideText(d->Left().Files.List(), d->Left().Files.NotListable(), d->Left().Attr, d->Left().Time, d->Left().Creation) + u'\n';
    Out += indent + QStringLiteral("  R ") +
           SideText(d->Right().Files.List(), d->Right().Files.NotListable(), d->Right().Attr, d->Right().Time, d->Right().Creation) + u'\n';
    DumpEntries(d->Left().Files.List(), indent + QStringLiteral("  "), QStringLiteral("L "), Out);
    DumpEntries(d->Right().Files.List(), indent + QStringLiteral("  "), QStringLiteral("R "), Out);
  }
  for (int i = 0; i < Node->Count(); ++i) DumpNodeData(Node->Item(i), Depth + 1, Out);
}

}  // namespace

QString DumpTreeData(TTestEngine& Engine) {
  // Adds the stored lists, times and attributes to the visible tree, so two results that look
  // alike but hold different data give different texts.
  QString out = DumpTree(Engine);
  for (const TTreeNode* node = Engine.Result.TreeView1.Items.GetFirstNode(); node; node = node->getNextSibling())
    DumpNodeData(node, 0, out);
  return out;
}

int RunAndWait(const QString& Program, const QStringList& Args) {
  std::vector<QByteArray> arguments{Program.toLocal8Bit()};
  for (const QString& arg : Args) arguments.push_back(arg.toLocal8Bit());
  std::vector<char*> argv;
  // Pointers are taken once the vector is complete. argv only points into arguments, which must
  // therefore live until execv.
  for (QByteArray& arg : arguments) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // execv takes the program as a path, with no PATH search and no shell, so arguments need no
    // quoting.
    execv(argv[0], argv.data());
    // Reached only if execv failed. _exit skips the exit handlers and stdio buffers copied from
    // the test process, and the caller sees 127.
    _exit(127);
  }
  int status = 0;
  // A wait interrupted by a signal is repeated; other errors end in -1.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  // A program killed by a signal gives -1, the same as a failed fork.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QByteArray ReadFileBytes(const QString& Path) {
  QFile file(Path);
  // A file that cannot be opened gives the same result as an empty one.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList LogLines(const QString& Folder) {
  // Empty parts are skipped, so "a\nb\n" gives two lines and a log that cannot be read gives none.
  return QString::fromUtf8(ReadFileBytes(Folder + u'/' + MainLogFileName)).split(u'\n', Qt::SkipEmptyParts);
}
