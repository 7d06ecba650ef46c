/*
 * Converts the audio options between their stored whole numbers and the dialog's texts, and works
 * out what a speed key changes. OpeningTexts fills the dialog and AcceptAudioOptions takes it back
 * through ParseNumber, range checks and StoredSpeedScale. ApplySpeedKey and PlaybackRateFor work
 * on stored numbers alone. Nothing is kept between calls: results come back by value or through
 * the caller's reference.
 */
#include "send/AudioOptions.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace send {
namespace {

constexpr long kMinPauseLow = 50, kMinPauseHigh = 2000;
constexpr long kPercentLow = 1, kPercentHigh = 100;
constexpr double kSpeedLow = 1.1, kSpeedHigh = 3.0;
constexpr long kScaleLow = 100100, kScaleHigh = 300000;

// The result points into the caller's text, so that text must outlive it.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

template <typename Number>
bool ParseNumber(const std::string& text, Number& value) {
  std::string_view t = Trimmed(text);
  if (t.empty()) return false;
  auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
  // The whole trimmed text must be used up, so "50.5" is refused as an integer: parsing stops at
  // the point. from_chars also reads "inf" and "nan" as doubles, which isfinite turns away.
  return error == std::errc() && end == t.data() + t.size() && std::isfinite(static_cast<double>(value));
}

AudioOptionCheck Refuse(AudioOptionField field, std::string message) { return {field, std::move(message)}; }

}  // namespace

AudioOptionTexts OpeningTexts(const AudioOptionValues& values) {
  AudioOptionTexts texts;
  texts.compressTime = values.TSM == 1;
  texts.compressPauses = values.CompressPauses == 1;
  // The speed from the whole number, so 150500 reads "1.505", never
  // "1.50499999".
  if (values.TSMScale >= 0) {
    char fraction[8];
    // Padding to five digits keeps the zeros after the point: 105000 gives "05000", trimmed to
    // "05", so the speed reads "1.05" and not "1.5". 200000 leaves no digits and reads "2".
    std::snprintf(fraction, sizeof fraction, "%05ld", values.TSMScale % 100000);
    std::string digits = fraction;
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    texts.speed = std::to_string(values.TSMScale / 100000) + (digits.empty() ? "" : "." + digits);
  } else {
    // The remainder of a negative number is negative too and would put a minus sign after the
    // point, so such values go through a double.
    char speed[32];
    std::snprintf(speed, sizeof speed, "%.15g", values.TSMScale * 0.00001);
    texts.speed = speed;
  }
  texts.percent = std::to_string(values.CompressPausePercent / 1000);
  texts.minPause = std::to_string(values.MinPauseMS);
  return texts;
}

long StoredSpeedScale(double speed) {
  // Truncated to the stored unit; the small allowance keeps a typed 1.15
  // from becoming 114999 through the binary fraction.
  const long scale = static_cast<long>(std::floor(speed * 100000 + 1e-6));
  // AcceptAudioOptions passes 1.1 to 3.0, which already lies within these limits; they matter for
  // other callers.
  return scale < kScaleLow ? kScaleLow : scale > kScaleHigh ? kScaleHigh : scale;
}

AudioOptionCheck AcceptAudioOptions(const AudioOptionTexts& texts, AudioOptionValues& values) {
  long minPause = 0, percent = 0;
  double speed = 0;
  if (!ParseNumber(texts.minPause, minPause)) return Refuse(AudioOptionField::MinPause, "Please enter an integer.");
  if (minPause < kMinPauseLow || minPause > kMinPauseHigh)
    return Refuse(AudioOptionField::MinPause, "Please enter an integer between 50 and 2000.");
  if (!ParseNumber(texts.percent, percent)) return Refuse(AudioOptionField::Percent, "Please enter an integer.");
  if (percent < kPercentLow || percent > kPercentHigh)
    return Refuse(AudioOptionField::Percent, "Please enter an integer between 1 and 100.");
  if (!ParseNumber(texts.speed, speed)) return Refuse(AudioOptionField::Speed, "Please enter a number.");
  if (speed < kSpeedLow || speed > kSpeedHigh)
    return Refuse(AudioOptionField::Speed, "Please enter a number between 1.1 and 3.0.");

  // Writing starts only after the last check, so a refusal cannot leave half of the new values
  // behind.
  values.TSM = texts.compressTime ? 1 : 0;
  values.CompressPauses = texts.compressPauses ? 1 : 0;
  values.TSMScale = StoredSpeedScale(speed);
  values.MinPauseMS = minPause;
  // Whole percents only: a stored 50999 opens as 50 and comes back as 50000.
  values.CompressPausePercent = percent * 1000;
  return {};
}

SpeedChange ApplySpeedKey(SpeedKey key, long tsm, long tsmScale, long notSpokenWord) {
  constexpr long kStep = 20000, kFastest = 300000, kSlowest = 100100, kFirstFaster = 120000;
  SpeedChange change;
  change.TSM = tsm;
  change.TSMScale = tsmScale;
  const bool on = tsm != 0;
  if (notSpokenWord != 0) {
    change.beep = true;
    return change;
  }
  switch (key) {
    case SpeedKey::Faster: {
      // When off, the stored scale is ignored and the first step is 120000. When on, 280000 still
      // reaches 300000, while 290000 would give 310000 and beeps.
      long next = on ? tsmScale + kStep : kFirstFaster;
      if (on && next > kFastest) {
        change.beep = true;
        break;
      }
      change.TSM = 1;
      change.TSMScale = next;
      change.rate = static_cast<int>(next / 1000);
      break;
    }
    case SpeedKey::Slower: {
      if (!on) {
        change.beep = true;
        break;
      }
      long next = tsmScale - kStep;
      // From 120000 the step gives 100000, below the limit, so compression goes off with TSMScale
      // left at 120000.
      if (next < kSlowest) {
        // Off is the normal speed, whatever the step would have given.
        change.TSM = 0;
        change.rate = 100;
      } else {
        change.TSMScale = next;
        change.rate = static_cast<int>(next / 1000);
      }
      break;
    }
    // When already off, this neither beeps nor sets a rate: rate stays -1.
    case SpeedKey::Normal:
      if (on) {
        change.TSM = 0;
        change.TSMScale = kSlowest;
        change.rate = 100;
      }
      break;
  }
  return change;
}

int PlaybackRateFor(long tsm, long tsmScale, long notSpokenWord) {
  // Whole percents, rounded down: 150500 plays at 150.
  return tsm != 0 && notSpokenWord == 0 ? static_cast<int>(tsmScale / 1000) : 100;
}

}  // namespace send
