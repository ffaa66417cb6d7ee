/*
 * Parses a registrar script in full into a tree of entries, then walks that tree against the
 * registry, with Add to register or Remove to unregister. No registry call is made before the
 * whole script has been accepted. The walk goes depth first in script order and stops at the first
 * status other than ERROR_SUCCESS, which becomes the result; what was done up to then stays.
 */
#include "platform/atl/registrar.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/registry.h"

namespace ATL {
namespace {

// One key or value of the script. An absent `text` means that no "= s" was given, which differs
// from an empty text. ParseEntry refuses a kValue without one, so Add may dereference it.
struct Entry {
  enum class Kind { kKey, kNoRemove, kForceRemove, kValue };

  Kind kind = Kind::kKey;
  std::wstring name;
  std::optional<std::wstring> text;
  std::vector<Entry> children;
};

class Parser {
 public:
  Parser(std::string_view script, const Replacements& replacements)
      : m_rest(script), m_replacements(replacements) {}

  // The entries below HKCR.
  std::optional<std::vector<Entry>> Parse() {
    std::vector<Entry> entries;
    const bool sound = Accept("HKCR") && Accept("{") && ParseBlock(entries) && Next().empty();
    if (!sound) return std::nullopt;
    return entries;
  }

 private:
  bool ParseBlock(std::vector<Entry>& entries) {
    while (!Accept("}")) {
      // At the end of the script ParseEntry finds no name and fails, so a missing brace cannot
      // keep this loop running.
      if (!ParseEntry(entries.emplace_back())) return false;
    }
    return true;
  }

  // Keywords are matched with their quotes still on, so a key that is itself called val can be
  // written as 'val'.
  bool ParseEntry(Entry& entry) {
    if (Accept("NoRemove")) {
      entry.kind = Entry::Kind::kNoRemove;
    } else if (Accept("ForceRemove")) {
      entry.kind = Entry::Kind::kForceRemove;
    } else if (Accept("val")) {
      entry.kind = Entry::Kind::kValue;
    }
    // An empty name would stand for the parent key, and remove that.
    if (!ParseText(entry.name) || entry.name.empty()) return false;
    // The text is emplaced only once "= s" has been read; a key without it keeps nullopt, and Add
    // leaves its default value unwritten.
    if (Accept("=") && !(Accept("s") && ParseText(entry.text.emplace()))) return false;
    if (entry.kind == Entry::Kind::kValue) return entry.text.has_value();
    return !Accept("{") || ParseBlock(entry.children);
  }

  // Replacing comes after splitting into words, so that a path may hold blanks and quotes.
  bool ParseText(std::wstring& text) {
    std::string_view word = Next();
    if (word.empty()) return false;
    // Next returns a quoted word only with its closing quote, so both ends can go. '' gives an
    // empty text, which a value may have but a name may not.
    if (word.size() >= 2 && word.front() == '\'') word = word.substr(1, word.size() - 2);
    text.assign(word.begin(), word.end());
    for (size_t open = text.find(L'%'); open != text.npos; open = text.find(L'%', open)) {
      const size_t close = text.find(L'%', open + 1);
      if (close == text.npos) return false;
      const auto found = m_replacements.find(text.substr(open + 1, close - open - 1));
      if (found == m_replacements.end()) return false;
      text.replace(open, close - open + 1, found->second);
      // Goes on behind the inserted text, which may hold a % of its own. With A = C:\50%, the text
      // %A%\x becomes C:\50%\x and `open` moves from 0 to 6, past that %.
      open += found->second.size();
    }
    return true;
  }

  // Consumes the next word only if it matches, so that callers can try one keyword after another.
  bool Accept(std::string_view word) {
    const std::string_view before = m_rest;
    if (Next() == word) return true;
    m_rest = before;
    return false;
  }

  // A word, or a quoted text with its quotes; empty at the end and for an unclosed quote.
  std::string_view Next() {
    constexpr std::string_view kSpace = " \t\r\n";
    m_rest.remove_prefix(std::min(m_rest.find_first_not_of(kSpace), m_rest.size()));
    // For 'a b' the closing quote is at 4, which gives 5 characters. For an unclosed quote npos +
    // 1 wraps to 0, which gives the empty word.
    const size_t end =
        m_rest.starts_with('\'') ? m_rest.find('\'', 1) + 1 : m_rest.find_first_of(kSpace);
    const std::string_view word = m_rest.substr(0, end);
    m_rest.remove_prefix(word.size());
    return word;
  }

  std::string_view m_rest;
  const Replacements& m_replacements;
};

using Action = LSTATUS (*)(HKEY parent, const Entry& entry);

LSTATUS ForEach(HKEY parent, const std::vector<Entry>& entries, Action action) {
  for (const Entry& entry : entries) {
    if (const LSTATUS status = action(parent, entry)) return status;
  }
  return ERROR_SUCCESS;
}

LSTATUS Add(HKEY parent, const Entry& entry) {
  const wchar_t* name = entry.name.c_str();
  if (entry.kind == Entry::Kind::kValue) return qel::registry_write(parent, name, *entry.text);

  qel::UniqueRegistryKey key;
  LSTATUS status = ERROR_SUCCESS;
  if (entry.kind == Entry::Kind::kForceRemove) status = qel::registry_remove(parent, name);
  if (!status) status = qel::registry_create(parent, name, key);
  if (!status && entry.text) status = qel::registry_write(key.get(), nullptr, *entry.text);
  return status ? status : ForEach(key.get(), entry.children, Add);
}

LSTATUS Remove(HKEY parent, const Entry& entry) {
  const wchar_t* name = entry.name.c_str();
  // A value goes only with the key that holds it, so one directly below a NoRemove key stays.
  if (entry.kind == Entry::Kind::kValue) return ERROR_SUCCESS;
  if (entry.kind != Entry::Kind::kNoRemove) return qel::registry_remove(parent, name);

  qel::UniqueRegistryKey key;
  const LSTATUS status = qel::registry_create(parent, name, key);
  return status ? status : ForEach(key.get(), entry.children, Remove);
}

}  // namespace

HRESULT RunRegistrarScript(std::string_view script, const Replacements& replacements,
                           bool doRegister) {
  const std::optional<std::vector<Entry>> entries = Parser(script, replacements).Parse();
  if (!entries) return DISP_E_EXCEPTION;
  const LSTATUS status = ForEach(HKEY_CLASSES_ROOT, *entries, doRegister ? Add : Remove);
  return HRESULT_FROM_WIN32(status);
}

}  // namespace ATL
