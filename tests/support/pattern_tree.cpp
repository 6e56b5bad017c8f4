/*
 * Builds on disk the tree that file-name patterns are tried on, and puts names into the byte form
 * in which a test compares them. SetUp makes directories first, then files, then links and FIFOs,
 * since each step needs the directories to be there.
 */
#include "support/pattern_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "readers/file_names.h"

std::vector<std::string> NamesAsBytes(const wxArrayString& names) {
  std::vector<std::string> bytes;
  for (const wxString& name : names) bytes.push_back(NameBytes(name));
  return bytes;
}

void PatternTree::SetUp() {
  // A parent stands before its child, because mkdir makes one level only.
  for (const char* directory :
       {"sub", "sub/deeper", ".hid", "A", "d.nek", "\xc3\xa9t\xc3\xa9"})
    ASSERT_EQ(mkdir((tree_ / directory).c_str(), 0755), 0) << directory;
  for (const char* file :
       {"b.nek", "a.nek", ".hidden.nek", "Z.nek", "notes.txt", "A.NEK",
        "caf\xc3\xa9.nek", "bad\xff.nek", "sub/x.nek", "sub/deeper/y.nek",
        "sub/notes.nek.txt", ".hid/h.nek", ".hid/.h.nek", "A/m.nek",
        "d.nek/inner.nek", "\xc3\xa9t\xc3\xa9/e.nek"})
    WriteFileBytes(tree_ / file, kNetHeader);
  // A target is resolved from the directory that holds the link, so "sub/updir" leads to A at the
  // root and "loop" to the root itself.
  for (const auto& [link, target] :
       {std::pair<const char*, const char*>{"loop", "."},
        {"sub/updir", "../A"},
        {"linkdir", "sub"},
        {"ldir.nek", "sub"},
        {"link.nek", "a.nek"}})
    ASSERT_EQ(symlink(target, (tree_ / link).c_str()), 0) << link;
  ASSERT_EQ(symlink("nowhere", (tree_ / "dangling.nek").c_str()), 0);
  ASSERT_EQ(mkfifo((tree_ / "fifo.nek").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((tree_ / "sub/deeper/fifo.nek").c_str(), 0644), 0);
}

std::vector<std::string> PatternTree::Under(const std::string& prefix,
                                            const std::vector<std::string>& names) {
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(prefix + "/" + name);
  return paths;
}
