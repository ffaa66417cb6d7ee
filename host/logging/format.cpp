/*
 * Expands percent conversions into a TextWriter, and converts text between the system's code page
 * and wide characters. AppendFormatted copies the literal text, has TakeConversion cut one
 * conversion off the front of the format, and lets FieldWriter visit the next argument. The
 * parsing helpers share the format view by reference, so each leaves it at the first character it
 * did not use.
 */
#include "host/logging/format.h"

#include <algorithm>
#include <charconv>

#include "platform/win32.h"

namespace qel {
namespace {

struct Conversion {
  bool leftAligned = false;
  bool zeroPadded = false;
  size_t width = 0;
  size_t precision = 0;  // 0 if none is given.
  wchar_t type = 0;
};

bool Take(std::wstring_view& format, wchar_t character) {
  if (!format.starts_with(character)) return false;
  format.remove_prefix(1);
  return true;
}

size_t TakeNumber(std::wstring_view& format) {
  size_t number = 0;
  for (; !format.empty() && format[0] >= L'0' && format[0] <= L'9'; format.remove_prefix(1)) {
    number = number * 10 + (format[0] - L'0');
  }
  return number;
}

// `format` starts after the percent sign.
Conversion TakeConversion(std::wstring_view& format) {
  Conversion conversion;
  // The order is fixed: minus, zero, width, precision, l, type. The zero must be taken before the
  // width, or %05d would read as a plain width of 5.
  conversion.leftAligned = Take(format, L'-');
  conversion.zeroPadded = Take(format, L'0');
  conversion.width = TakeNumber(format);
  if (Take(format, L'.')) conversion.precision = TakeNumber(format);
  Take(format, L'l');
  if (!format.empty()) {
    conversion.type = format[0];
    format.remove_prefix(1);
  }
  return conversion;
}

// Writes one argument as a conversion asks.
class FieldWriter {
 public:
  FieldWriter(TextWriter& writer, const Conversion& conversion)
      : m_writer(writer), m_conversion(conversion) {}

  // Digits are made from the last to the first, and the sign goes in front at the end. For -42
  // with %05d, `padded` is 5 - 1 = 4, so the digits are 0042 and the text is -0042.
  void operator()(uint32_t number) const {
    const bool negative = m_conversion.type == L'd' && static_cast<int32_t>(number) < 0;
    const bool upper = m_conversion.type == L'X';
    const uint32_t base = upper || m_conversion.type == L'x' ? 16 : 10;
    const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // The width counts as at least 1, so that taking off the sign cannot wrap below zero.
    const size_t padded =
        m_conversion.zeroPadded ? std::max<size_t>(m_conversion.width, 1) - negative : 0;
    const size_t fewestDigits = std::max({m_conversion.precision, padded, size_t{1}});

    char text[32];
    char* first = std::end(text);
    // Unsigned negation also holds for -2147483648, whose magnitude has no signed 32-bit form.
    uint32_t rest = negative ? 0 - number : number;
    // Stops at 31 digits, which keeps one place for the sign. Zero still gives one digit, as
    // `fewestDigits` is at least 1.
    for (size_t digits = 0; (rest != 0 || digits < fewestDigits) && first > text + 1; ++digits) {
      *--first = alphabet[rest % base];
      rest /= base;
    }
    if (negative) *--first = '-';
    (*this)(std::string_view(first, std::end(text)));
  }

  void operator()(double number) const {
    constexpr int kDecimals = 6;
    char text[320];  // Holds the largest double.
    const auto result =
        std::to_chars(text, std::end(text), number, std::chars_format::fixed, kDecimals);
    (*this)(std::string_view(text, result.ptr));
  }

  template <class Char>
  void operator()(std::basic_string_view<Char> text) const {
    if (!m_conversion.leftAligned) Pad(text.size());
    for (const Char character : text) m_writer.Append(static_cast<wchar_t>(character));
    if (m_conversion.leftAligned) Pad(text.size());
  }

 private:
  void Pad(size_t length) const {
    for (; length < m_conversion.width; ++length) m_writer.Append(L' ');
  }

  TextWriter& m_writer;
  const Conversion& m_conversion;
};

}  // namespace

void TextWriter::AppendFormatted(std::wstring_view format, FormatArguments arguments) {
  for (;;) {
    const size_t percent = format.find(L'%');
    Append(format.substr(0, percent));
    if (percent == format.npos) return;
    format.remove_prefix(percent + 1);

    const Conversion conversion = TakeConversion(format);
    if (conversion.type == L'%') {
      Append(L'%');
    } else if (!arguments.empty()) {
      // The argument's own type picks the overload; the conversion's letter matters only to
      // integers. A conversion with no argument left writes nothing.
      std::visit(FieldWriter(*this, conversion), arguments.front().value);
      arguments = arguments.subspan(1);
    }
  }
}

std::wstring NarrowToWide(std::string_view text) {
  const int length = static_cast<int>(text.size());
  // The first call only measures. As the length is passed, no terminator is counted, and a failed
  // measurement gives an empty string.
  std::wstring wide(MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

std::string WideToNarrow(std::wstring_view text) {
  const auto convert = [text](char* to, size_t capacity) {
    return WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), to,
                               static_cast<int>(capacity), nullptr, nullptr);
  };
  std::string narrow(convert(nullptr, 0), '\0');
  convert(narrow.data(), narrow.size());
  return narrow;
}

}  // namespace qel
