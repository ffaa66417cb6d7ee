/*
 * Streams sound files through libsndfile, with a buffer on either side so that short periods do
 * not each cost a system call. The reader refills its buffer when it runs out and puts the
 * channels of Ogg files into WAV order on the way. The writer collects samples in a draft beside
 * the target, and finish() flushes, closes and renames it, in that order. A writer destroyed
 * without a successful finish() removes its draft.
 */
#include "tools/render/sound_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace qel::render {
namespace {

namespace fs = std::filesystem;

// The library makes a system call for every read and write, and periods are short.
constexpr size_t kBufferSamples = 32768;

// Without this, eight channels would be labelled with a wide front in place of the sides.
void label_speakers(SNDFILE* file, uint32_t channels) {
  int speakers[] = {SF_CHANNEL_MAP_LEFT,      SF_CHANNEL_MAP_RIGHT,     SF_CHANNEL_MAP_CENTER,
                    SF_CHANNEL_MAP_LFE,       SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT,
                    SF_CHANNEL_MAP_SIDE_LEFT, SF_CHANNEL_MAP_SIDE_RIGHT};
  // The command expects one entry for each channel, so the table fits eight channels alone.
  if (channels == std::size(speakers))
    sf_command(file, SFC_SET_CHANNEL_MAP_INFO, speakers, sizeof speakers);
}

// Vorbis and Opus keep the centre between the fronts and the LFE last, and the library leaves them
// so. For each channel in a WAV's order, this is its place in such a file; empty for other files.
std::span<const uint32_t> ogg_channel_order(const SF_INFO& info) {
  // Such a file holds left, centre, right, the two surrounds, LFE. So the WAV's second channel,
  // right, is taken from place 2, and its fourth, the LFE, from place 5.
  static constexpr uint32_t k51[] = {0, 2, 1, 5, 3, 4};
  static constexpr uint32_t k71[] = {0, 2, 1, 7, 5, 6, 3, 4};
  if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_OGG) return {};
  if (info.channels == 6) return k51;
  if (info.channels == 8) return k71;
  return {};
}

// Works in place, so each frame is copied first; otherwise a channel could be overwritten before
// it is read.
void reorder_channels(std::span<float> samples, std::span<const uint32_t> order) {
  if (order.empty()) return;
  std::vector<float> frame(order.size());
  for (; samples.size() >= frame.size(); samples = samples.subspan(frame.size())) {
    std::copy_n(samples.begin(), frame.size(), frame.begin());
    for (size_t channel = 0; channel < frame.size(); ++channel)
      samples[channel] = frame[order[channel]];
  }
}

}  // namespace

// sf_open fills info_, which is declared before file_ so that its own initialiser does not wipe
// the result.
SoundReader::SoundReader(const std::string& path)
    : path_(path), file_(sf_open(path.c_str(), SFM_READ, &info_), sf_close) {
  if (!file_) throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
  // Rounded down to whole frames, as the library requires: six channels give 5461 frames, or 32766
  // samples.
  buffer_.resize(kBufferSamples / channels() * channels());
}

// What a call leaves in the buffer stays in unread_ for the next. The span should hold whole
// frames, since the result is a count of frames.
uint32_t SoundReader::read(std::span<float> samples) {
  size_t filled = 0;
  while (filled < samples.size() && (!unread_.empty() || refill())) {
    const size_t count = std::min(samples.size() - filled, unread_.size());
    std::copy_n(unread_.begin(), count, &samples[filled]);
    unread_ = unread_.subspan(count);
    filled += count;
  }
  return static_cast<uint32_t>(filled / channels());
}

bool SoundReader::refill() {
  const sf_count_t count = sf_read_float(file_.get(), buffer_.data(), std::ssize(buffer_));
  // A count of zero may mean the end or a failure, and the error state tells them apart.
  if (sf_error(file_.get()))
    throw std::runtime_error("cannot read " + path_ + ": " + sf_strerror(file_.get()));
  reorder_channels(std::span(buffer_).first(count), ogg_channel_order(info_));
  unread_ = std::span(buffer_).first(count);
  return count > 0;
}

// Runs after the file is closed, because file_ is declared after draft_. The error code keeps a
// failed removal from throwing out of a destructor.
SoundWriter::Draft::~Draft() {
  std::error_code ignored;
  if (!path.empty()) fs::remove(path, ignored);
}

SoundWriter::SoundWriter(const std::string& path, uint32_t rate, uint32_t channels) : name_(path) {
  std::error_code error;
  // Follows symbolic links, so that finish() replaces the file that a link points to and not the
  // link. The file itself need not exist yet.
  target_ = fs::weakly_canonical(path, error);
  if (error) fail(error.message());

  // Something like /dev/null is written to, never replaced.
  const bool special = fs::exists(target_) && !fs::is_regular_file(target_);
  // The draft lies in the target's directory, so the rename stays within one file system. For
  // process 1234, out.wav is written as out.wav.part1234.
  const std::string written =
      target_.string() + (special ? "" : ".part" + std::to_string(getpid()));
  const int descriptor =
      open(written.c_str(), special ? O_WRONLY : O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (descriptor < 0) fail(std::strerror(errno));
  // Set only once the open has succeeded. O_EXCL refuses a draft that already exists, and that
  // file must not be removed by this writer.
  if (!special) draft_.path = written;

  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = static_cast<int>(channels);
  info.format = SF_FORMAT_RF64 | SF_FORMAT_FLOAT;
  // SF_TRUE hands the descriptor to the library, which closes it with the file.
  file_.reset(sf_open_fd(descriptor, SFM_WRITE, &info, SF_TRUE));
  if (!file_) fail(sf_strerror(nullptr));
  // Makes the library write a plain WAV header at the close if the data fits one.
  sf_command(file_.get(), SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
  label_speakers(file_.get(), channels);
}

void SoundWriter::write(std::span<const float> samples) {
  buffer_.insert(buffer_.end(), samples.begin(), samples.end());
  if (buffer_.size() >= kBufferSamples) flush();
}

// Must be called once, after the last write.
void SoundWriter::finish() {
  flush();
  // Closing completes the header and can fail, so it comes before the rename. release() keeps the
  // handle from being closed a second time.
  if (const int status = sf_close(file_.release())) fail(sf_error_number(status));
  std::error_code error;
  if (!draft_.path.empty()) fs::rename(draft_.path, target_, error);
  if (error) fail(error.message());
  // Nothing is left to remove now. If the rename failed, the path is still set and the draft is
  // deleted.
  draft_.path.clear();
}

void SoundWriter::flush() {
  const sf_count_t count = std::ssize(buffer_);
  // A short count is a failure, such as a full disk.
  if (sf_write_float(file_.get(), buffer_.data(), count) != count) fail(sf_strerror(file_.get()));
  buffer_.clear();
}

// Names the path as the user gave it, not the draft's.
void SoundWriter::fail(const std::string& reason) const {
  throw std::runtime_error("cannot write " + name_ + ": " + reason);
}

}  // namespace qel::render
