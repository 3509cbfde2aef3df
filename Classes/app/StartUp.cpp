#include "app/StartUp.h"

#include "base/CFile.h"
#include "base/CFileName.h"

namespace taliven {

void ParseCommandLine(const char* text, ArgumentMap& arguments) {
  if (!text) return;
  const char* p = text;
  int positional = 0;
  auto skipSpaces = [&p] {
    while (*p == ' ') ++p;
  };
  while (*p) {
    std::string key, value;
    skipSpaces();
    // Spaces alone at the end make no empty positional argument.
    if (!*p) break;
    if (*p == '/' || *p == '-') {
      ++p;
      while (*p && *p != ' ') key += *p++;
      if (*p == ' ') {
        skipSpaces();
        if (*p == '/' || *p == '-') {
          arguments[key] = "";
          continue;
        }
      }
    } else {
      key = std::to_string(positional++);
    }
    char delimiter = ' ';
    if (*p == '"' || *p == '\'') delimiter = *p++;
    while (*p && *p != delimiter) value += *p++;
    if (*p == delimiter) {
      ++p;
      skipSpaces();
    }
    arguments[key] = value;
  }
}

std::string JoinCommandLine(int count, const char* const* words) {
  std::string line;
  for (int i = 0; i < count; ++i) {
    std::string word = words[i] ? words[i] : "";
    if (!line.empty()) line += ' ';
    if (word.find(' ') != std::string::npos) {
      char quote = word.find('"') == std::string::npos ? '"' : '\'';
      line += quote + word + quote;
    } else {
      line += word;
    }
  }
  return line;
}

std::string ChooseRootPack(const std::string& executablePath) {
  CFileName name(executablePath);
  CFile probe;
  std::string own = name.GetDirectoryWithSeparator() + name.GetTitle() + ".pfs";
  if (!probe.Open(own)) {
    probe.Close();
    return own;
  }
  std::string shared = name.GetDirectory() + "\\root.pfs";
  if (!probe.Open(shared)) {
    probe.Close();
    return shared;
  }
  return executablePath;
}

}  // namespace taliven
