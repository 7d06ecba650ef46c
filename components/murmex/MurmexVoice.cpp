/*
 * Turns one audio file into float frames added to a mix. Render pulls: Refill reads decoder blocks
 * and passes them, directly or through SoundTouch, into the SDL stream until it holds enough
 * output bytes, which Render then takes out. sourceDone_ marks the decoder as exhausted, while
 * ended_ waits until the stream is drained too; SeekMs resets both. SetTempo only stores a wish,
 * which ApplyTempo adopts at the start of the next Refill.
 */
#include "components/murmex/MurmexVoice.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>

namespace murmex {
namespace {
constexpr size_t kBlockFrames = 1024;
}

std::unique_ptr<Voice> Voice::Open(const std::string& path, int outputRate, int outputChannels) {
  auto decoder = audiotools::AudioDecoder::Open(path);
  if (!decoder) return nullptr;
  std::unique_ptr<Voice> voice(new Voice());
  const int channels = decoder->Channels();
  voice->stream_ = SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(channels), decoder->SampleRate(),
                                      AUDIO_F32SYS, static_cast<Uint8>(outputChannels), outputRate);
  // Returning here destroys the half-built voice; its destructor skips the null stream.
  if (!voice->stream_) return nullptr;
  voice->stretch_ = std::make_unique<soundtouch::SoundTouch>();
  voice->stretch_->setSampleRate(static_cast<unsigned>(decoder->SampleRate()));
  voice->stretch_->setChannels(static_cast<unsigned>(channels));
  voice->stretch_->setSetting(SETTING_SEQUENCE_MS, 40);
  voice->stretch_->setSetting(SETTING_SEEKWINDOW_MS, 15);
  voice->stretch_->setSetting(SETTING_OVERLAP_MS, 8);
  voice->outputChannels_ = outputChannels;
  voice->block_.resize(kBlockFrames * static_cast<size_t>(channels));
  // SoundTouch counts frames, not single floats, so a request for 4096 frames of stereo needs 8192
  // floats here.
  voice->stretched_.resize(kBlockFrames * 4 * static_cast<size_t>(channels));
  voice->decoder_ = std::move(decoder);
  return voice;
}

Voice::~Voice() {
  if (stream_) SDL_FreeAudioStream(stream_);
}

// Takes frames in the decoder's channel count and rate; the stream does the conversion to the
// output format.
void Voice::Feed(const float* samples, size_t frames) {
  if (frames == 0) return;
  const size_t bytes = frames * static_cast<size_t>(decoder_->Channels()) * sizeof(float);
  SDL_AudioStreamPut(stream_, samples, static_cast<int>(bytes));
}

// At normal speed the samples bypass SoundTouch: sounds stay exactly as
// recorded. Leaving the stretcher, its remaining samples are played first.
void Voice::ApplyTempo() {
  if (wantedTempo_ == tempo_) return;
  // Only the way back to 1.0 drains the stretcher, because later blocks no longer pass through it.
  // A change such as 1.5 to 2.0 keeps its contents and just sets the new tempo.
  if (tempo_ != 1.0 && wantedTempo_ == 1.0) {
    stretch_->flush();
    unsigned got;
    while ((got = stretch_->receiveSamples(stretched_.data(), kBlockFrames * 4)) > 0) {
      Feed(stretched_.data(), got);
    }
    stretch_->clear();
  }
  tempo_ = wantedTempo_;
  if (tempo_ != 1.0) stretch_->setTempo(tempo_);
}

void Voice::Refill(size_t wantedBytes) {
  ApplyTempo();
  while (!sourceDone_ && static_cast<size_t>(SDL_AudioStreamAvailable(stream_)) < wantedBytes) {
    size_t frames = decoder_->Read(block_.data(), kBlockFrames);
    if (frames == 0) {
      if (tempo_ != 1.0) {
        stretch_->flush();
        unsigned got;
        while ((got = stretch_->receiveSamples(stretched_.data(), kBlockFrames * 4)) > 0) {
          Feed(stretched_.data(), got);
        }
      }
      // The stream holds back some input for resampling; without this flush the last frames would
      // not come out.
      SDL_AudioStreamFlush(stream_);
      sourceDone_ = true;
      break;
    }
    if (tempo_ == 1.0) {
      Feed(block_.data(), frames);
      continue;
    }
    // The stretcher may return nothing until it has collected enough input, so the outer loop goes
    // on reading blocks.
    stretch_->putSamples(block_.data(), static_cast<unsigned>(frames));
    unsigned got;
    while ((got = stretch_->receiveSamples(stretched_.data(), kBlockFrames * 4)) > 0) {
      Feed(stretched_.data(), got);
    }
  }
}

// Adds to what mix already holds, so the caller must clear it before the first voice.
size_t Voice::Render(float* mix, size_t frames) {
  if (ended_) return 0;
  const size_t bytes = frames * static_cast<size_t>(outputChannels_) * sizeof(float);
  Refill(bytes);
  rendered_.resize(frames * static_cast<size_t>(outputChannels_));
  int got = SDL_AudioStreamGet(stream_, rendered_.data(), static_cast<int>(bytes));
  if (got < 0) got = 0;
  const size_t samples = static_cast<size_t>(got) / sizeof(float);
  for (size_t i = 0; i < samples; ++i) mix[i] += rendered_[i];
  const size_t framesGot = samples / static_cast<size_t>(outputChannels_);
  // A short result alone does not end the voice: the decoder must be exhausted and the stream
  // empty as well.
  if (framesGot < frames && sourceDone_ && SDL_AudioStreamAvailable(stream_) == 0) ended_ = true;
  return framesGot;
}

bool Voice::SeekMs(int64_t ms) {
  // Multiplies before dividing to keep the fraction: 1500 ms at 44100 Hz gives frame 66150.
  const int64_t frame = ms * decoder_->SampleRate() / 1000;
  // An MP3 without a length tag only has an estimated end; a move beyond it
  // needs the counted one.
  if (frame >= decoder_->LengthFrames()) decoder_->ExactLengthFrames();
  if (!decoder_->Seek(frame)) return false;
  // Audio from the old place still sits in the stretcher and the stream, and would be heard before
  // the new place.
  stretch_->clear();
  SDL_AudioStreamClear(stream_);
  sourceDone_ = false;
  ended_ = false;
  return true;
}

int64_t Voice::PositionMs() const {
  return decoder_->Position() * 1000 / decoder_->SampleRate();
}

int64_t Voice::LengthMs() const {
  // Counted, not estimated: an MP3 without a length tag would otherwise
  // report a wrong length.
  const int64_t frames = decoder_->ExactLengthFrames();
  if (frames < 0) return -1;
  // Half the rate is added to round to the nearest millisecond: at 44100 Hz, 23 frames give 45050
  // / 44100 = 1, while 22 give 0.
  return (frames * 1000 + decoder_->SampleRate() / 2) / decoder_->SampleRate();
}

}  // namespace murmex
