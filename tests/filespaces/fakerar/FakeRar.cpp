// A stand-in for the `rar` archiver in tests: it logs its working folder and arguments (one
// line, tab-separated, to $FAKE_RAR_LOG), then really performs "a", "rn" and "d" on a stored
// archive, which it reads with libarchive and writes anew in RAR5 form. $FAKE_RAR_EXIT, when
// set, makes it end with that code without changing anything.

#include "../RarFixture.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An archive that cannot be opened gives an empty list, so "a" on a missing path starts a new
// archive, while "rn" and "d" find nothing to change.
std::vector<TRarFixtureEntry> ReadArchive(const std::string& Path) {
  std::vector<TRarFixtureEntry> entries;
  archive* a = archive_read_new();
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  if (archive_read_open_filename(a, Path.c_str(), 65536) == ARCHIVE_OK) {
    archive_entry* e = nullptr;
    while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
      TRarFixtureEntry entry;
      entry.Path = archive_entry_pathname_utf8(e) ? archive_entry_pathname_utf8(e) : archive_entry_pathname(e);
      // Folder names may end in a slash; without it they compare equal to the names given as
      // arguments and to those AddPath makes.
      if (!entry.Path.empty() && entry.Path.back() == '/') entry.Path.pop_back();
      entry.MTime = archive_entry_mtime(e);
      if (archive_entry_filetype(e) != AE_IFDIR) {
        std::string data;
        char buffer[65536];
        la_ssize_t n;
        while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0) data.append(buffer, std::size_t(n));
        // Set for an empty file too; a folder's Data keeps its default.
        entry.Data = data;
      }
      entries.push_back(entry);
    }
  }
  archive_read_free(a);
  return entries;
}

// Keeps one entry per path: a known one is replaced where it stands, a new one goes to the end.
void Upsert(std::vector<TRarFixtureEntry>& Entries, const TRarFixtureEntry& E) {
  for (TRarFixtureEntry& old : Entries)
    if (old.Path == E.Path) {
      old = E;
      return;
    }
  Entries.push_back(E);
}

// Adds the file or folder under the path exactly as given, relative to the working folder. A
// folder's own entry goes in before those of its contents, which are added by recursion.
bool AddPath(std::vector<TRarFixtureEntry>& Entries, const std::string& Path) {
  struct stat st {};
  if (stat(Path.c_str(), &st) != 0) return false;
  TRarFixtureEntry e;
  e.Path = Path;
  e.MTime = st.st_mtime;
  if (S_ISDIR(st.st_mode)) {
    Upsert(Entries, e);
    if (DIR* d = opendir(Path.c_str())) {
      while (dirent* de = readdir(d)) {
        const std::string name = de->d_name;
        // Following "." or ".." would recurse without end.
        if (name != "." && name != "..") AddPath(Entries, Path + "/" + name);
      }
      closedir(d);
    }
    return true;
  }
  std::ifstream in(Path, std::ios::binary);
  if (!in) return false;  // rar names the file it cannot open and fails
  std::stringstream data;
  data << in.rdbuf();
  e.Data = data.str();
  Upsert(Entries, e);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  char cwd[4096] = "";
  if (!getcwd(cwd, sizeof cwd)) return 2;
  // Logged before the forced exit below, so a run told to fail leaves its line as well.
  if (const char* log = std::getenv("FAKE_RAR_LOG")) {
    std::ofstream out(log, std::ios::app);
    out << cwd;
    for (int i = 1; i < argc; ++i) out << '\t' << argv[i];
    out << '\n';
  }
  if (const char* code = std::getenv("FAKE_RAR_EXIT")) return std::atoi(code);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return 7;
  const std::string command = args[0];
  std::size_t i = 1;
  // Skips the switches between command and archive. "--" is consumed and ends them, so in "a -r --
  // x.rar -f" the archive is x.rar and "-f" is a name to add.
  while (i < args.size() && args[i].size() > 1 && args[i][0] == '-') {
    if (args[i++] == "--") break;
  }
  if (i >= args.size()) return 7;
  const std::string archivePath = args[i++];
  const std::vector<std::string> names(args.begin() + long(i), args.end());
  std::vector<TRarFixtureEntry> entries = ReadArchive(archivePath);
  if (command == "a") {
    for (const std::string& name : names)
      if (!AddPath(entries, name)) return 10;
  } else if (command == "rn" && names.size() == 2) {
    // A folder takes the members below it along, as rar's "rn" does.
    bool found = false;
    for (TRarFixtureEntry& e : entries)
      if (e.Path == names[0] || e.Path.starts_with(names[0] + "/")) {
        // Renaming "d" to "e" turns "d/x" into "e" plus "/x". The slash in the test above keeps a
        // sibling such as "dx" out.
        e.Path = names[1] + e.Path.substr(names[0].size());
        found = true;
      }
    if (!found) return 10;
  } else if (command == "d" && names.size() == 1) {
    const std::size_t before = entries.size();
    // Matches the exact path only: deleting a folder's entry leaves the entries below it.
    std::erase_if(entries, [&](const TRarFixtureEntry& e) { return e.Path == names[0]; });
    if (entries.size() == before) return 10;
  } else {
    return 7;
  }
  // Written beside the archive and then renamed over it, so a failed write leaves the old archive
  // whole. Commands that failed above have returned before this point.
  const std::string temp = archivePath + ".fake-rar-tmp";
  if (!WriteFixtureFile(temp, RarFixture5(entries))) return 5;
  return std::rename(temp.c_str(), archivePath.c_str()) == 0 ? 0 : 5;
}
