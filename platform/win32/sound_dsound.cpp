// The DirectSound sound device: every secondary buffer of the contract is a real DirectSound buffer (volume
// in hundredths of a decibel, pan, frequency, play and write cursors are DirectSound's own), mixed by the
// system. Opening fails as "no device" whatever DirectSoundCreate returns, since systems without a device
// answer with different codes. Result codes pass through unchanged (codes.h names DirectSound's).
#include "platform/win32/win32_backend.h"

#include <mmsystem.h>

#include <dsound.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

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

class DirectSoundBuffer : public SoundBuffer {
 public:
  explicit DirectSoundBuffer(IDirectSoundBuffer* buffer) : buffer_(buffer) {}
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
    return FromHresult(buffer_->Unlock(data, bytes, nullptr, 0));
  }
  Result Play(bool looping) override { return FromHresult(buffer_->Play(0, 0, looping ? DSBPLAY_LOOPING : 0)); }
  Result Stop() override { return FromHresult(buffer_->Stop()); }
  Result GetCurrentPosition(uint32_t* play, uint32_t* write) override {
    DWORD p = 0, w = 0;
    const HRESULT hr = buffer_->GetCurrentPosition(&p, &w);
    if (play != nullptr) *play = p;
    if (write != nullptr) *write = w;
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
};

static_assert(DSBSTATUS_PLAYING == kSoundPlaying && DSBSTATUS_BUFFERLOST == kSoundLost &&
              DSBSTATUS_LOOPING == kSoundLooping);
static_assert(DSBVOLUME_MIN == kSoundVolumeMin && DSBVOLUME_MAX == kSoundVolumeMax);
static_assert(DSBPAN_LEFT == kSoundPanLeft && DSBPAN_RIGHT == kSoundPanRight);

class DirectSoundDevice : public SoundDevice {
 public:
  explicit DirectSoundDevice(Win32Context&) {}
  ~DirectSoundDevice() override { Close(); }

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
    buffers_.push_back(std::make_unique<DirectSoundBuffer>(made));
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

  void Close() override {
    std::vector<std::unique_ptr<DirectSoundBuffer>> gone;
    IDirectSound* ds = nullptr;
    {
      std::lock_guard lock(mutex_);
      gone.swap(buffers_);
      ds = ds_;
      ds_ = nullptr;
    }
    gone.clear();
    if (ds != nullptr) ds->Release();
  }

 private:
  std::mutex mutex_;
  IDirectSound* ds_ = nullptr;
  std::vector<std::unique_ptr<DirectSoundBuffer>> buffers_;
};

}  // namespace

std::unique_ptr<SoundDevice> CreateDirectSoundDevice(Win32Context& context) {
  return std::make_unique<DirectSoundDevice>(context);
}

}  // namespace kbz::platform
