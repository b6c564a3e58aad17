// The DirectSound sound device: every secondary buffer of the contract is a real DirectSound buffer (volume
// in hundredths of a decibel, pan, frequency, play and write cursors are DirectSound's own), mixed by the
// system. Opening fails as "no device" whatever DirectSoundCreate returns, since systems without a device
// answer with different codes. Result codes pass through unchanged (codes.h names DirectSound's). Underruns of
// the buffers the mixer feeds while they play are counted and logged when the device closes.
#include "platform/win32/win32_backend.h"

#include <mmsystem.h>

#include <dsound.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/log.h"

namespace kbz::platform {

namespace {

Result FromHresult(HRESULT hr) { return static_cast<Result>(hr); }

// Frequency, pan and volume control, audible without the focus, exact cursors.
constexpr DWORD kSecondaryFlags =
    DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2;
static_assert(kSecondaryFlags == 0x180E0);

// The largest buffer DirectSound takes.
constexpr uint32_t kMaxBufferBytes = DSBSIZE_MAX;

WAVEFORMATEX PcmFormat(int32_t channels, int32_t rate) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(channels);
  format.nSamplesPerSec = static_cast<DWORD>(rate);
  format.wBitsPerSample = 16;
  format.nBlockAlign = static_cast<WORD>(2 * channels);
  format.nAvgBytesPerSec = static_cast<DWORD>(rate) * format.nBlockAlign;
  return format;
}

// Underruns of a buffer the mixer feeds half by half: it writes the half the play cursor is not in. Each time
// the play cursor enters a half, that half must have been written since it was last played; if not, the
// device plays old data (or silence) there: one underrun. Only buffers written to while they play are fed
// that way (a buffer filled once and left to loop is not counted).
class UnderrunWatch {
 public:
  explicit UnderrunWatch(uint32_t bytes, std::atomic<uint32_t>* total) : half_(bytes / 2), total_(total) {}

  void Started(uint32_t play) {
    std::lock_guard lock(mutex_);
    playing_ = true;
    fed_ = false;
    half_in_ = HalfOf(play);
    fresh_[0] = fresh_[1] = true;  // what was written before playing
  }
  void Stopped() {
    std::lock_guard lock(mutex_);
    playing_ = false;
  }
  // A play cursor read while playing.
  void Seen(uint32_t play) {
    std::lock_guard lock(mutex_);
    See(play);
  }
  // The mixer wrote while the play cursor was at play: it wrote the other half.
  void Written(uint32_t play) {
    std::lock_guard lock(mutex_);
    if (!playing_) return;
    See(play);
    fed_ = true;
    fresh_[1 - half_in_] = true;
  }

 private:
  int HalfOf(uint32_t play) const { return play >= half_ ? 1 : 0; }
  void See(uint32_t play) {
    if (!playing_ || half_ == 0) return;
    const int now = HalfOf(play);
    if (now == half_in_) return;
    if (fed_ && !fresh_[now]) total_->fetch_add(1, std::memory_order_relaxed);
    fresh_[now] = false;  // being played: it needs new data before the cursor comes back
    half_in_ = now;
  }

  std::mutex mutex_;
  const uint32_t half_;
  std::atomic<uint32_t>* total_;
  bool playing_ = false;
  bool fed_ = false;
  int half_in_ = 0;
  bool fresh_[2] = {true, true};
};

class DirectSoundBuffer : public SoundBuffer {
 public:
  DirectSoundBuffer(IDirectSoundBuffer* buffer, uint32_t bytes, std::atomic<uint32_t>* underruns)
      : buffer_(buffer), watch_(bytes, underruns) {}
  ~DirectSoundBuffer() {
    buffer_->Stop();
    buffer_->Release();
  }

  Result Lock(uint8_t** data, uint32_t* bytes) override {
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0, secondBytes = 0;
    const HRESULT hr = buffer_->Lock(0, 0, &first, &firstBytes, &second, &secondBytes, DSBLOCK_ENTIREBUFFER);
    if (FAILED(hr)) return FromHresult(hr);
    *data = static_cast<uint8_t*>(first);
    *bytes = firstBytes;
    return Ok;
  }
  Result Unlock(uint8_t* data, uint32_t bytes) override {
    const HRESULT hr = buffer_->Unlock(data, bytes, nullptr, 0);
    DWORD p = 0, w = 0;
    if (SUCCEEDED(hr) && SUCCEEDED(buffer_->GetCurrentPosition(&p, &w))) watch_.Written(p);
    return FromHresult(hr);
  }
  Result Play(bool looping) override {
    const HRESULT hr = buffer_->Play(0, 0, looping ? DSBPLAY_LOOPING : 0);
    DWORD p = 0, w = 0;
    if (SUCCEEDED(hr) && looping && SUCCEEDED(buffer_->GetCurrentPosition(&p, &w))) watch_.Started(p);
    return FromHresult(hr);
  }
  Result Stop() override {
    watch_.Stopped();
    return FromHresult(buffer_->Stop());
  }
  Result GetCurrentPosition(uint32_t* play, uint32_t* write) override {
    DWORD p = 0, w = 0;
    const HRESULT hr = buffer_->GetCurrentPosition(&p, &w);
    if (play != nullptr) *play = p;
    if (write != nullptr) *write = w;
    if (SUCCEEDED(hr)) watch_.Seen(p);
    return FromHresult(hr);
  }
  Result SetCurrentPosition(uint32_t offset) override { return FromHresult(buffer_->SetCurrentPosition(offset)); }
  Result SetVolume(int32_t volume) override { return FromHresult(buffer_->SetVolume(volume)); }
  Result GetVolume(int32_t* volume) override {
    LONG v = 0;
    const HRESULT hr = buffer_->GetVolume(&v);
    *volume = v;
    return FromHresult(hr);
  }
  Result SetPan(int32_t pan) override { return FromHresult(buffer_->SetPan(pan)); }
  Result GetPan(int32_t* pan) override {
    LONG v = 0;
    const HRESULT hr = buffer_->GetPan(&v);
    *pan = v;
    return FromHresult(hr);
  }
  Result SetFrequency(uint32_t hz) override { return FromHresult(buffer_->SetFrequency(hz)); }
  Result GetFrequency(uint32_t* hz) override {
    DWORD v = 0;
    const HRESULT hr = buffer_->GetFrequency(&v);
    *hz = v;
    return FromHresult(hr);
  }
  Result GetStatus(uint32_t* status) override {
    DWORD s = 0;
    const HRESULT hr = buffer_->GetStatus(&s);
    // DirectSound's status bits are the contract's.
    *status = s & (kSoundPlaying | kSoundLost | kSoundLooping);
    return FromHresult(hr);
  }
  Result Restore() override { return FromHresult(buffer_->Restore()); }

 private:
  IDirectSoundBuffer* buffer_;
  UnderrunWatch watch_;
};

static_assert(DSBSTATUS_PLAYING == kSoundPlaying && DSBSTATUS_BUFFERLOST == kSoundLost &&
              DSBSTATUS_LOOPING == kSoundLooping);
static_assert(DSBVOLUME_MIN == kSoundVolumeMin && DSBVOLUME_MAX == kSoundVolumeMax);
static_assert(DSBPAN_LEFT == kSoundPanLeft && DSBPAN_RIGHT == kSoundPanRight);

class DirectSoundDevice : public SoundDevice {
 public:
  explicit DirectSoundDevice(Win32Context&) {}
  // (Gone with the backend, after the host's log: nothing is logged then.)
  ~DirectSoundDevice() override { CloseDevice(false); }

  Result Open() override {
    std::lock_guard lock(mutex_);
    if (ds_ != nullptr) return Ok;
    IDirectSound* ds = nullptr;
    if (FAILED(DirectSoundCreate(nullptr, &ds, nullptr)) || ds == nullptr) return SoundError::NoDriver;
    ds_ = ds;
    return Ok;
  }

  Result SetCooperativeLevel() override {
    std::lock_guard lock(mutex_);
    if (ds_ == nullptr) return SoundError::InvalidCall;
    return FromHresult(ds_->SetCooperativeLevel(GetDesktopWindow(), DSSCL_PRIORITY));
  }

  Result SetOutputFormat(int32_t rate) override {
    std::lock_guard lock(mutex_);
    if (ds_ == nullptr) return SoundError::InvalidCall;
    if (rate < DSBFREQUENCY_MIN || rate > DSBFREQUENCY_MAX) return SoundError::InvalidParam;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* primary = nullptr;
    HRESULT hr = ds_->CreateSoundBuffer(&desc, &primary, nullptr);
    if (FAILED(hr)) return FromHresult(hr);
    WAVEFORMATEX format = PcmFormat(2, rate);
    hr = primary->SetFormat(&format);
    primary->Release();
    return FromHresult(hr);
  }

  Result CreateBuffer(const SoundBufferFormat& format, SoundBuffer** buffer) override {
    *buffer = nullptr;
    if (format.channels < 1 || format.channels > 2 || format.rate < static_cast<int32_t>(kSoundFrequencyMin) ||
        format.rate > static_cast<int32_t>(kSoundFrequencyMax) || format.bytes < DSBSIZE_MIN ||
        format.bytes > kMaxBufferBytes || format.bytes % static_cast<uint32_t>(2 * format.channels) != 0)
      return SoundError::InvalidParam;
    std::lock_guard lock(mutex_);
    if (ds_ == nullptr) return SoundError::InvalidCall;
    WAVEFORMATEX wave = PcmFormat(format.channels, format.rate);
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = kSecondaryFlags;
    desc.dwBufferBytes = format.bytes;
    desc.lpwfxFormat = &wave;
    IDirectSoundBuffer* made = nullptr;
    const HRESULT hr = ds_->CreateSoundBuffer(&desc, &made, nullptr);
    if (FAILED(hr)) return FromHresult(hr);
    // The contract's buffers start silent; DirectSound leaves the contents to the driver.
    void* bytes = nullptr;
    DWORD size = 0;
    if (SUCCEEDED(made->Lock(0, 0, &bytes, &size, nullptr, nullptr, DSBLOCK_ENTIREBUFFER))) {
      std::memset(bytes, 0, size);
      made->Unlock(bytes, size, nullptr, 0);
    }
    buffers_.push_back(std::make_unique<DirectSoundBuffer>(made, format.bytes, &underruns_));
    *buffer = buffers_.back().get();
    return Ok;
  }

  void ReleaseBuffer(SoundBuffer* buffer) override {
    if (buffer == nullptr) return;
    std::unique_ptr<DirectSoundBuffer> gone;
    {
      std::lock_guard lock(mutex_);
      const auto found = std::find_if(buffers_.begin(), buffers_.end(),
                                      [&](const std::unique_ptr<DirectSoundBuffer>& b) { return b.get() == buffer; });
      if (found == buffers_.end()) return;
      gone = std::move(*found);
      buffers_.erase(found);
    }
  }

  void Close() override { CloseDevice(true); }

 private:
  void CloseDevice(bool log) {
    std::vector<std::unique_ptr<DirectSoundBuffer>> gone;
    IDirectSound* ds = nullptr;
    {
      std::lock_guard lock(mutex_);
      gone.swap(buffers_);
      ds = ds_;
      ds_ = nullptr;
    }
    gone.clear();
    if (ds != nullptr) {
      ds->Release();
      const uint32_t underruns = underruns_.exchange(0);
      if (log) LogPrintf("DirectSound underruns: %u\n", underruns);
    }
  }

  std::mutex mutex_;
  IDirectSound* ds_ = nullptr;
  std::vector<std::unique_ptr<DirectSoundBuffer>> buffers_;
  std::atomic<uint32_t> underruns_{0};  // of every buffer since the device opened
};

}  // namespace

std::unique_ptr<SoundDevice> CreateDirectSoundDevice(Win32Context& context) {
  return std::make_unique<DirectSoundDevice>(context);
}

}  // namespace kbz::platform
