#include "support/program_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <libxml/parser.h>
#include <libxml/tree.h>

extern char** environ;

namespace {

std::vector<std::string> EnvironmentWithLocale(const std::string& locale) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    if (entry.rfind("LC_ALL=", 0) == 0 || entry.rfind("LANG=", 0) == 0)
      continue;
    variables.push_back(entry);
  }
  if (!locale.empty()) variables.push_back("LC_ALL=" + locale);
  return variables;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

void RemoveTree(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return;
  if (S_ISDIR(status.st_mode)) {
    chmod(path.c_str(), 0700);
    for (const std::string& name : ListDirectory(path)) RemoveTree(path + "/" + name);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

// Starts argv[0] with argv and the environment envp in directory, with
// standard input from /dev/null, standard output into outPath and standard
// error into errPath or, when errorDescriptor is not -1, onto that one.
pid_t SpawnProgram(const std::string& directory, std::vector<std::string> argv,
                   std::vector<std::string> envp, const std::string& outPath,
                   const std::string& errPath, int errorDescriptor, bool ownGroup) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (errorDescriptor >= 0) {
    posix_spawn_file_actions_adddup2(&actions, errorDescriptor, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  // A signal that the test sends must not be ignored from the start.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signalNumber);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF |
                                            (ownGroup ? POSIX_SPAWN_SETPGROUP : 0));
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envPointers = Pointers(envp);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0].c_str(), &actions, &attributes,
                                  argvPointers.data(), envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) throw std::runtime_error("cannot start the converter");
  return child;
}

ProgramResult WaitForProgram(pid_t child, const std::string& outPath,
                             const std::string& errPath) {
  int status = 0;
  waitpid(child, &status, 0);
  ProgramResult result;
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.standardOutput = ReadFileBytes(outPath);
  result.standardError = ReadFileBytes(errPath);
  return result;
}

// Runs argv[0] with argv and the environment envp in directory.
ProgramResult RunProgram(const std::string& directory, std::vector<std::string> argv,
                         std::vector<std::string> envp) {
  TemporaryDirectory capture;
  const std::string outPath = capture / "stdout";
  const std::string errPath = capture / "stderr";
  const pid_t child = SpawnProgram(directory, argv, envp, outPath, errPath, -1, false);
  return WaitForProgram(child, outPath, errPath);
}

}  // namespace

ProgramResult RunConverterProgram(const std::string& directory,
                                  const std::vector<std::string>& arguments,
                                  const std::string& locale) {
  std::vector<std::string> argv = {NEK2TRAVIX_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProgram(directory, argv, EnvironmentWithLocale(locale));
}

ProgramResult RunConverterAfterShell(const std::string& directory,
                                     const std::string& setup,
                                     const std::vector<std::string>& arguments,
                                     const std::string& locale) {
  std::vector<std::string> argv = {"/bin/sh", "-c", setup + "\nexec \"$0\" \"$@\"",
                                   NEK2TRAVIX_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProgram(directory, argv, EnvironmentWithLocale(locale));
}

ProgramResult RunConverterUnprivileged(const std::string& directory,
                                       const std::vector<std::string>& arguments) {
  if (geteuid() != 0) return RunConverterProgram(directory, arguments);
  std::vector<std::string> argv = {"/usr/bin/setpriv", "--reuid=nobody",
                                   "--regid=nogroup", "--clear-groups",
                                   NEK2TRAVIX_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProgram(directory, argv, EnvironmentWithLocale("C"));
}

MeasuredRun RunConverterMeasured(const std::string& directory,
                                 const std::vector<std::string>& arguments) {
  TemporaryDirectory report;
  std::vector<std::string> argv = {NEK2TRAVIX_PEAK_MEMORY, report / "peak",
                                   NEK2TRAVIX_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  MeasuredRun run;
  run.result =
      RunProgram(directory, argv, {"LC_ALL=C", "ASAN_OPTIONS=quarantine_size_mb=0"});
  const std::string peak = ReadFileBytes(report / "peak");
  if (!peak.empty()) run.maxResidentKilobytes = std::stol(peak);
  return run;
}

StartedConverter::StartedConverter(const std::string& directory,
                                   const std::vector<std::string>& arguments,
                                   int errorDescriptor) {
  std::vector<std::string> argv = {NEK2TRAVIX_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  id_ = SpawnProgram(directory, argv, EnvironmentWithLocale("C"), capture_ / "stdout",
                     capture_ / "stderr", errorDescriptor, true);
}

StartedConverter::~StartedConverter() {
  if (id_ > 0) Wait();
}

ProgramResult StartedConverter::Wait() {
  const pid_t id = id_;
  id_ = 0;
  return WaitForProgram(id, capture_ / "stdout", capture_ / "stderr");
}

TemporaryDirectory::TemporaryDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/nek2travix-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary directory");
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() { RemoveTree(path_); }

std::string TemporaryDirectory::operator/(const std::string& name) const {
  return path_ + "/" + name;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

std::string ManyPlacesNet(size_t places) {
  std::string net = kNetHeader;
  for (size_t i = 1; i <= places; ++i) {
    const std::string number = std::to_string(i);
    net += "P {" + number + "\nx \"place " + number + "\" 0 1 0 [0] 0\nM 0 I " + number +
           " N 0 " + number + " 40 -15 -20 0 0\n}\n";
  }
  return net;
}

bool FileExists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  DIR* directory = opendir(path.c_str());
  if (directory == nullptr) return names;
  while (const dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(directory);
  std::sort(names.begin(), names.end());
  return names;
}

std::string Latin1ToUtf8(const std::string& bytes) {
  std::string utf8;
  for (const unsigned char byte : bytes) {
    if (byte < 0x80) {
      utf8.push_back(static_cast<char>(byte));
    } else {
      utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return utf8;
}

namespace {

void IgnoreXmlMessage(void*, xmlErrorPtr) {}

// XML_PARSE_HUGE: a text beyond libxml2's default limit of ten million
// bytes is no fault of the document.
xmlDocPtr ParseXml(const std::string& bytes) {
  xmlSetStructuredErrorFunc(nullptr, IgnoreXmlMessage);
  xmlResetLastError();
  return xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "output.xml",
                       nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
}

const xmlNode* FindAttribute(const xmlNode* node, const std::string& name,
                             int& occurrence) {
  for (; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (xmlStrcmp(node->name, BAD_CAST "attribute") == 0) {
      xmlChar* value = xmlGetProp(node, BAD_CAST "name");
      const bool named = value != nullptr && name == reinterpret_cast<char*>(value);
      xmlFree(value);
      if (named && occurrence-- == 0) return node;
    }
    if (const xmlNode* found = FindAttribute(node->children, name, occurrence))
      return found;
  }
  return nullptr;
}

}  // namespace

std::string XmlWellFormednessError(const std::string& bytes) {
  xmlDocPtr document = ParseXml(bytes);
  if (document != nullptr) {
    xmlFreeDoc(document);
    return "";
  }
  const xmlError* error = xmlGetLastError();
  return error != nullptr && error->message != nullptr ? error->message
                                                       : "not well-formed";
}

std::string ReadBackAttributeText(const std::string& bytes,
                                  const std::string& attributeName,
                                  int occurrence) {
  xmlDocPtr document = ParseXml(bytes);
  if (document == nullptr) return "<not well-formed>";
  std::string text;
  const xmlNode* attribute =
      FindAttribute(xmlDocGetRootElement(document), attributeName, occurrence);
  for (const xmlNode* child = attribute != nullptr ? attribute->children : nullptr;
       child != nullptr; child = child->next) {
    if (child->type == XML_CDATA_SECTION_NODE || child->type == XML_TEXT_NODE) {
      if (child->type == XML_TEXT_NODE &&
          std::strspn(reinterpret_cast<const char*>(child->content), " \n") ==
              std::strlen(reinterpret_cast<const char*>(child->content)))
        continue;
      text += reinterpret_cast<const char*>(child->content);
    }
  }
  xmlFreeDoc(document);
  return text;
}
