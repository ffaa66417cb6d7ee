// Blobs come from other software, and the engine's setters trust the lengths that they are given.
// A blob is therefore used whole or not at all.
#include <algorithm>
#include <cstring>

#include "host/qel_apo.h"

namespace qel {
namespace {

size_t IntegersLeft(const BLOB& blob, size_t offset) {
  return blob.pBlobData ? (blob.cbSize - offset) / sizeof(int32_t) : 0;
}

}  // namespace

std::optional<int32_t> CQELAPO::ParseBlobInt(const BLOB& blob, size_t& offset) {
  const FunctionTrace trace(g_intakeLogger, kKeywordApo, L"CQELAPO::ParseBlobInt");
  if (IntegersLeft(blob, offset) == 0) return std::nullopt;
  int32_t value;
  std::memcpy(&value, blob.pBlobData + offset, sizeof value);
  offset += sizeof value;
  return value;
}

std::optional<std::span<const int32_t>> CQELAPO::ParseBlobArray(const BLOB& blob, size_t& offset) {
  const FunctionTrace trace(g_intakeLogger, kKeywordApo, L"CQELAPO::ParseBlobArray");
  const int32_t length = ParseBlobInt(blob, offset).value_or(-1);
  if (length < 0 || static_cast<size_t>(length) > IntegersLeft(blob, offset)) return std::nullopt;
  // A blob lies in task memory, which is aligned for any type.
  const auto* first =
      length > 0 ? reinterpret_cast<const int32_t*>(blob.pBlobData + offset) : nullptr;
  offset += length * sizeof(int32_t);
  return std::span(first, length);
}

std::optional<ListValue> CQELAPO::ParseList(const BLOB& blob, const ListSetter& setter) {
  size_t offset = 0;
  const int32_t count = ParseBlobInt(blob, offset).value_or(-1);
  if (count < 0) return std::nullopt;

  ListValue list{static_cast<uint32_t>(std::min(count, setter.highestCount))};
  for (uint32_t i = 0; i < setter.arrays; ++i) {
    const auto array = ParseBlobArray(blob, offset);
    if (!array || !setter.IsLongEnough(i, array->size(), list.count)) return std::nullopt;
    list.arrays[i] = array->data();
  }
  return list;
}

// Empty unless the blob holds a matrix for this many output channels.
std::span<const int32_t> CQELAPO::ParseMatrix(const BLOB& blob, uint32_t channels) {
  size_t offset = 0;
  const std::optional<int32_t> columns = ParseBlobInt(blob, offset);
  const auto entries = ParseBlobArray(blob, offset);
  return entries && columns == static_cast<int32_t>(channels) ? *entries
                                                              : std::span<const int32_t>();
}

}  // namespace qel
