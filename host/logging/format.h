// Wide printf formatting that reads the same on every target, and needs no heap.
//
// The C libraries disagree on what %s means in a wide format and on the width of `long`. Here the
// argument's type decides, and integers have 32 bits, as on Windows. Known are %d, %u, %x, %X, %f
// and %s (wide or ASCII), with the flags - and 0, a width, a precision and an ignored l.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace qel {

struct FormatArgument {
  template <std::integral Integer>
  FormatArgument(Integer number) : value(static_cast<uint32_t>(number)) {}
  FormatArgument(double number) : value(number) {}
  FormatArgument(const wchar_t* text) : value(std::wstring_view(text ? text : L"(null)")) {}
  FormatArgument(std::wstring_view text) : value(text) {}
  FormatArgument(const std::wstring& text) : value(std::wstring_view(text)) {}
  FormatArgument(const char* text) : value(std::string_view(text)) {}
  FormatArgument(const std::string& text) : value(std::string_view(text)) {}

  std::variant<uint32_t, double, std::wstring_view, std::string_view> value;
};

using FormatArguments = std::span<const FormatArgument>;

// Fills a buffer as far as it reaches, and counts on beyond its end. Writes no terminator.
class TextWriter {
 public:
  explicit TextWriter(std::span<wchar_t> buffer) : m_buffer(buffer) {}

  void Append(std::wstring_view text) {
    if (m_length < m_buffer.size()) text.copy(&m_buffer[m_length], m_buffer.size() - m_length);
    m_length += text.size();
  }
  void Append(wchar_t character) {
    if (m_length < m_buffer.size()) m_buffer[m_length] = character;
    ++m_length;
  }
  void AppendFormatted(std::wstring_view format, FormatArguments arguments);

  size_t Length() const { return m_length; }

 private:
  std::span<wchar_t> m_buffer;
  size_t m_length = 0;
};

// Runs `write` on a TextWriter twice: to measure the text, and to make it.
template <class Write>
std::wstring WriteToString(const Write& write) {
  TextWriter measure({});
  write(measure);
  std::wstring text(measure.Length(), L'\0');
  TextWriter writer(text);
  write(writer);
  return text;
}

template <class... Arguments>
std::wstring FormatString(std::wstring_view format, const Arguments&... arguments) {
  const std::array<FormatArgument, sizeof...(Arguments)> list{arguments...};
  return WriteToString([&](TextWriter& writer) { writer.AppendFormatted(format, list); });
}

// Through the system's code page. The C locale, which the whole process shares, is left alone.
std::wstring NarrowToWide(std::string_view text);
std::string WideToNarrow(std::wstring_view text);

}  // namespace qel
