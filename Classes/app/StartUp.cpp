#include "app/StartUp.h"

#include "base/CFile.h"
#include "base/CFileName.h"

#include <vector>

namespace taliven {

namespace {

// One word of the command line: a switch ("/" or "-" and its name) or a plain word.
struct Word {
  std::string text;
  bool isSwitch = false;
};

// A switch takes the next word as its value unless that word is a switch too; other words are
// numbered "0", "1", ... in order.
void AssignWords(const std::vector<Word>& words, ArgumentMap& arguments) {
  int positional = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    if (!words[i].isSwitch) {
      arguments[std::to_string(positional++)] = words[i].text;
    } else if (i + 1 < words.size() && !words[i + 1].isSwitch) {
      arguments[words[i].text] = words[i + 1].text;
      ++i;
    } else {
      arguments[words[i].text] = "";
    }
  }
}

bool IsSwitchWord(const char* word) { return *word == '/' || *word == '-'; }

}  // namespace

void ParseCommandLine(const char* text, ArgumentMap& arguments) {
  if (!text) return;
  std::vector<Word> words;
  const char* p = text;
  auto skipSpaces = [&p] {
    while (*p == ' ') ++p;
  };
  for (;;) {
    skipSpaces();
    // Spaces alone at the end make no empty positional argument.
    if (!*p) break;
    Word word;
    if (IsSwitchWord(p)) {
      word.isSwitch = true;
      ++p;
      while (*p && *p != ' ') word.text += *p++;
      words.push_back(std::move(word));
      continue;
    }
    // A quoted word is never a switch, and may hold spaces and the other quotation mark.
    char delimiter = ' ';
    if (*p == '"' || *p == '\'') delimiter = *p++;
    while (*p && *p != delimiter) word.text += *p++;
    if (*p == delimiter) ++p;
    words.push_back(std::move(word));
  }
  // A switch at the end of the text still takes the empty value the text ends with.
  AssignWords(words, arguments);
}

void ParseArgumentWords(int count, const char* const* words, ArgumentMap& arguments) {
  std::vector<Word> list;
  for (int i = 0; i < count; ++i) {
    const char* word = words[i] ? words[i] : "";
    list.push_back(IsSwitchWord(word) ? Word{word + 1, true} : Word{word, false});
  }
  AssignWords(list, arguments);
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
