/*
 * Encodes interleaved float samples to an MP3 file through LAME. Open sets up the encoder and
 * creates the file, Write encodes and appends block by block, and Finish flushes the rest, writes
 * the Info frame over the start and closes. A non-null file_ marks the output as unfinished: Write
 * and Finish refuse to run without it, and the destructor deletes the file while it is set.
 */
#include "components/audiotools/Mp3Encoder.h"

#include <fcntl.h>
#include <lame/lame.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace audiotools {

Mp3Encoder::~Mp3Encoder() {
  if (file_) Abandon();
  if (lame_) lame_close(lame_);
}

bool Mp3Encoder::Open(const std::string& path, int sampleRate, int channels, int bitrateKbps) {
  if (file_ || lame_ || (channels != 1 && channels != 2) || sampleRate <= 0) return false;
  if (bitrateKbps <= 0) bitrateKbps = channels == 1 ? 64 : 128;
  lame_ = lame_init();
  if (!lame_) return false;
  lame_set_in_samplerate(lame_, sampleRate);
  lame_set_num_channels(lame_, channels);
  lame_set_mode(lame_, channels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(lame_, bitrateKbps);
  lame_set_quality(lame_, 5);
  lame_set_bWriteVbrTag(lame_, 1);
  if (lame_init_params(lame_) < 0) {
    lame_close(lame_);
    lame_ = nullptr;
    return false;
  }
  // Created anew, never through a link or over someone else's file: the
  // file is removed again on failure, which must only ever hit our own.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  file_ = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!file_) {
    // A valid fd means the exclusive open created this file, so it may be unlinked; with fd below
    // 0 the path may belong to someone else and is left alone.
    if (fd >= 0) {
      close(fd);
      unlink(path.c_str());
    }
    lame_close(lame_);
    lame_ = nullptr;
    return false;
  }
  path_ = path;
  channels_ = channels;
  return true;
}

bool Mp3Encoder::WriteBytes(const unsigned char* data, size_t size) {
  return size == 0 || std::fwrite(data, 1, size, file_) == size;
}

bool Mp3Encoder::Write(const float* interleaved, size_t frames) {
  if (!file_) return false;
  const size_t block = 8192;
  for (size_t at = 0; at < frames; at += block) {
    const int n = static_cast<int>(std::min(block, frames - at));
    // LAME's worst case for n samples per channel is 1.25 n + 7200 bytes: a full block of 8192
    // gets 10240 + 7200 = 17440.
    buffer_.resize(static_cast<size_t>(n) * 5 / 4 + 7200);
    const int size = static_cast<int>(buffer_.size());
    int made;
    if (channels_ == 2) {
      made = lame_encode_buffer_interleaved_ieee_float(lame_, interleaved + at * 2, n,
                                                       buffer_.data(), size);
    } else {
      const float* mono = interleaved + at;
      made = lame_encode_buffer_ieee_float(lame_, mono, mono, n, buffer_.data(), size);
    }
    if (made < 0 || !WriteBytes(buffer_.data(), static_cast<size_t>(made))) return false;
  }
  return true;
}

bool Mp3Encoder::Finish() {
  if (!file_) return false;
  buffer_.resize(7200);
  int made = lame_encode_flush(lame_, buffer_.data(), static_cast<int>(buffer_.size()));
  bool ok = made >= 0 && WriteBytes(buffer_.data(), static_cast<size_t>(made));
  if (ok) {
    // The Info frame replaces the empty first frame LAME left for it.
    unsigned char tag[2880];
    // The frame is complete only after the flush and needs lame_ still open. A result above the
    // buffer size is the size needed, with nothing copied.
    size_t tagSize = lame_get_lametag_frame(lame_, tag, sizeof tag);
    if (tagSize > 0 && tagSize <= sizeof tag) {
      ok = std::fseek(file_, 0, SEEK_SET) == 0 && WriteBytes(tag, tagSize);
    }
  }
  // Each call stands before `&& ok` so that it runs even after an earlier failure; otherwise the
  // file could stay open.
  ok = std::fflush(file_) == 0 && ok;
  ok = fsync(fileno(file_)) == 0 && ok;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (!ok) std::remove(path_.c_str());
  lame_close(lame_);
  lame_ = nullptr;
  return ok;
}

void Mp3Encoder::Abandon() {
  if (file_) {
    std::fclose(file_);
    std::remove(path_.c_str());
  }
  file_ = nullptr;
}

}  // namespace audiotools
