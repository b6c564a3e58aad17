// The decoder module's platform half on Windows: files opened with CreateFileW, and PNG and JPEG decoded by the
// Windows Imaging Component (WIC). The path the host hands over is taken as UTF-8 and widened; a path that
// is not valid UTF-8 cannot be opened.
//
// WIC runs inside COM: each decode initialises COM on the calling thread for its own duration. When the thread
// already has COM (the host or another module initialised it, in either apartment), that is used as it is.
// WIC reads the file through a stream of our own over the same handle that the header checks read, so the
// decoder sees exactly the bytes that were checked.
#include <wincodec.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "image_file.h"

namespace image_tool {

namespace {

// An owned COM interface pointer.
template <typename T>
class Com {
 public:
  Com() = default;
  explicit Com(T* p) : p_(p) {}
  ~Com() {
    if (p_ != nullptr) p_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T** out() { return &p_; }
  void** outVoid() { return reinterpret_cast<void**>(&p_); }

 private:
  T* p_ = nullptr;
};

// COM for the duration of one decode. CoInitializeEx returns S_OK when it initialised COM, S_FALSE when COM was
// already initialised in the same apartment (both need a matching CoUninitialize) and RPC_E_CHANGED_MODE when
// the thread is already in the other apartment: COM is usable then, and this scope must not uninitialise it.
class ComScope {
 public:
  ComScope() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    initialised_ = SUCCEEDED(hr);
    usable_ = initialised_ || hr == RPC_E_CHANGED_MODE;
  }
  ~ComScope() {
    if (initialised_) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  bool usable() const { return usable_; }

 private:
  bool initialised_ = false;
  bool usable_ = false;
};

// A read-only IStream over the open file, for WIC. It only reads through ByteSource, whose owner outlives every
// WIC object of the decode.
class SourceStream final : public IStream {
 public:
  explicit SourceStream(ByteSource& source) : source_(source) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISequentialStream) || IsEqualIID(iid, IID_IStream)) {
      *out = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  HRESULT STDMETHODCALLTYPE Read(void* out, ULONG count, ULONG* read) override {
    if (out == nullptr && count > 0) return STG_E_INVALIDPOINTER;
    ULONG done = 0;
    while (done < count) {
      const size_t n = source_.ReadAt(position_ + done, static_cast<uint8_t*>(out) + done, count - done);
      if (n == 0) break;
      done += static_cast<ULONG>(n);
    }
    position_ += done;
    if (read != nullptr) *read = done;
    return done == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
    if (written != nullptr) *written = 0;
    return STG_E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    int64_t base = 0;
    switch (origin) {
      case STREAM_SEEK_SET:
        break;
      case STREAM_SEEK_CUR:
        base = position_;
        break;
      case STREAM_SEEK_END:
        base = source_.Size();
        if (base < 0) return STG_E_SEEKERROR;
        break;
      default:
        return STG_E_INVALIDFUNCTION;
    }
    // Both terms are at most 2^63 in size: the sum is checked without overflowing.
    if ((move.QuadPart > 0 && base > INT64_MAX - move.QuadPart) || base + move.QuadPart < 0)
      return STG_E_INVALIDFUNCTION;
    position_ = base + move.QuadPart;
    if (newPosition != nullptr) newPosition->QuadPart = static_cast<ULONGLONG>(position_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    const int64_t size = source_.Size();
    if (size < 0) return STG_E_ACCESSDENIED;
    std::memset(stat, 0, sizeof *stat);
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = static_cast<ULONGLONG>(size);
    stat->grfMode = STGM_READ;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream** out) override {
    if (out != nullptr) *out = nullptr;
    return E_NOTIMPL;
  }

 private:
  ~SourceStream() = default;  // only through Release

  ByteSource& source_;
  LONG refs_ = 1;
  int64_t position_ = 0;
};

// The flag the Linux library sets for a PNG file: an alpha channel, a grey or RGB colour key, or a palette entry
// that is not opaque (alphas past the palette's end do not count).
bool PngHasAlpha(const ImageHeader& header) {
  if (header.pngColorType == 4 || header.pngColorType == 6) return true;
  if (!header.pngHasTransparency) return false;
  if (header.pngColorType != 3) return true;
  const int n =
      header.pngTransparencyLength < header.pngPaletteEntries ? header.pngTransparencyLength : header.pngPaletteEntries;
  for (int i = 0; i < n; ++i)
    if (header.pngTransparency[i] != 255) return true;
  return false;
}

// The grey or RGB colour key of a PNG file as 16-bit samples R, G, B; false when there is none.
bool PngColourKey(const ImageHeader& header, uint32_t key[3]) {
  if (!header.pngHasTransparency || (header.pngColorType != 0 && header.pngColorType != 2)) return false;
  const uint8_t* t = header.pngTransparency;
  if (header.pngColorType == 0) {
    if (header.pngTransparencyLength < 2) return false;
    key[0] = key[1] = key[2] = static_cast<uint32_t>(t[0]) << 8 | t[1];
  } else {
    if (header.pngTransparencyLength < 6) return false;
    for (int c = 0; c < 3; ++c) key[c] = static_cast<uint32_t>(t[2 * c]) << 8 | t[2 * c + 1];
  }
  return true;
}

// A sample of the given bit depth widened to 8 bits as PNG decoders do for grey images (1, 2, 4 bits: scaled;
// 8 bits: as it is; 16 bits: the high byte).
uint32_t Widen(uint32_t sample, int depth) {
  if (depth == 16) return sample >> 8;
  if (depth == 8) return sample;
  return sample * 255 / ((1u << depth) - 1);
}

// Layouts of 16-bit samples (native byte order, as WIC stores them): the channels R, G, B, A in memory order,
// a channel missing from the source is -1.
struct WideLayout {
  int channels;  // samples per pixel
  int index[4];  // of R, G, B, A; -1: none (grey uses one sample for R, G and B)
};

bool WideLayoutOf(const WICPixelFormatGUID& format, WideLayout* layout) {
  if (IsEqualGUID(format, GUID_WICPixelFormat64bppRGBA)) {
    *layout = {4, {0, 1, 2, 3}};
  } else if (IsEqualGUID(format, GUID_WICPixelFormat48bppRGB)) {
    *layout = {3, {0, 1, 2, -1}};
  } else if (IsEqualGUID(format, GUID_WICPixelFormat16bppGray)) {
    *layout = {1, {0, 0, 0, -1}};
  } else {
    return false;
  }
  return true;
}

// Rows of 16-bit samples into R, G, B, A bytes: the high byte of each sample, as the Linux library strips 16-bit
// samples; a pixel equal to the key at full precision gets alpha 0.
void NarrowRows(const uint16_t* src, const WideLayout& layout, size_t count, const uint32_t* key, uint8_t* dst) {
  for (size_t i = 0; i < count; ++i, src += layout.channels, dst += 4) {
    uint32_t rgb[3];
    for (int c = 0; c < 3; ++c) {
      rgb[c] = src[layout.index[c]];
      dst[c] = static_cast<uint8_t>(rgb[c] >> 8);
    }
    dst[3] = layout.index[3] >= 0 ? static_cast<uint8_t>(src[layout.index[3]] >> 8) : 255;
    if (key != nullptr && rgb[0] == key[0] && rgb[1] == key[1] && rgb[2] == key[2]) dst[3] = 0;
  }
}

// Decodes the first frame through WIC into picture.
bool DecodeWithWic(IStream* stream, const ImageHeader& header, Picture* picture) {
  Com<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              factory.outVoid())))
    return false;
  // The decoder of the format the header checks found, never one that WIC would pick by itself.
  const GUID* container = nullptr;
  switch (header.format) {
    case ImageFormat::kPng:
      container = &GUID_ContainerFormatPng;
      break;
    case ImageFormat::kJpeg:
      container = &GUID_ContainerFormatJpeg;
      break;
    default:
      return false;
  }
  Com<IWICBitmapDecoder> decoder;
  Com<IWICBitmapFrameDecode> frame;
  if (FAILED(factory->CreateDecoder(*container, nullptr, decoder.out())) ||
      FAILED(decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand)) || FAILED(decoder->GetFrame(0, frame.out())))
    return false;
  UINT width = 0, height = 0;
  if (FAILED(frame->GetSize(&width, &height))) return false;
  // The decoder must agree with the checked header, which bounds what is allocated here.
  if (width != static_cast<UINT>(header.width) || height != static_cast<UINT>(header.height)) return false;

  const bool png = header.format == ImageFormat::kPng;
  const bool wide = png && header.pngDepth == 16;
  uint32_t key[3] = {};
  const bool keyed = png && PngColourKey(header, key);
  // 16-bit samples are read as the decoder gives them (WIC may have no converter to a 16-bit format), 8-bit and
  // smaller ones converted to straight (not premultiplied) BGRA.
  WICPixelFormatGUID native = {};
  WideLayout layout = {};
  if (FAILED(frame->GetPixelFormat(&native))) return false;
  Com<IWICBitmapSource> wideSource;
  if (wide && WideLayoutOf(native, &layout)) {
    frame->AddRef();
    *wideSource.out() = frame.get();
  } else if (wide) {
    Com<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat64bppRGBA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
      return false;
    layout = {4, {0, 1, 2, 3}};
    converter->AddRef();
    *wideSource.out() = converter.get();
  }
  Com<IWICFormatConverter> converter;
  if (!wide && (FAILED(factory->CreateFormatConverter(converter.out())) ||
                FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                             nullptr, 0.0, WICBitmapPaletteTypeCustom))))
    return false;

  const size_t count = static_cast<size_t>(width) * height;
  auto* pixels = static_cast<uint8_t*>(std::malloc(count * 4));
  if (pixels == nullptr) return false;
  bool ok = true;
  if (!wide) {
    // At most 16384 x 16384 x 4 bytes: fits a UINT.
    ok = SUCCEEDED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(count * 4), pixels));
    for (size_t i = 0; ok && i < count; ++i) {
      uint8_t* p = pixels + i * 4;
      const uint8_t b = p[0];
      p[0] = p[2];
      p[2] = b;
    }
    if (ok && keyed) {
      // 8 bits and less: WIC may or may not have applied the key already; applying it again changes nothing.
      uint32_t key8[3];
      for (int c = 0; c < 3; ++c) key8[c] = Widen(key[c], header.pngDepth);
      for (size_t i = 0; i < count; ++i) {
        uint8_t* p = pixels + i * 4;
        if (p[0] == key8[0] && p[1] == key8[1] && p[2] == key8[2]) p[3] = 0;
      }
    }
  } else {
    // 16-bit samples: a band of rows at a time through a small buffer.
    constexpr UINT kBand = 16;
    const UINT stride = width * 2 * static_cast<UINT>(layout.channels);
    uint16_t* band = static_cast<uint16_t*>(std::malloc(static_cast<size_t>(stride) * kBand));
    ok = band != nullptr;
    for (UINT y = 0; ok && y < height; y += kBand) {
      const UINT rows = height - y < kBand ? height - y : kBand;
      const WICRect rect = {0, static_cast<INT>(y), static_cast<INT>(width), static_cast<INT>(rows)};
      ok = SUCCEEDED(wideSource->CopyPixels(&rect, stride, stride * rows, reinterpret_cast<BYTE*>(band)));
      if (ok)
        NarrowRows(band, layout, static_cast<size_t>(width) * rows, keyed ? key : nullptr,
                   pixels + static_cast<size_t>(y) * width * 4);
    }
    std::free(band);
  }
  if (!ok) {
    std::free(pixels);
    return false;
  }
  picture->width = static_cast<int>(width);
  picture->height = static_cast<int>(height);
  picture->alpha = png ? PngHasAlpha(header) : false;
  picture->pixels = pixels;
  return true;
}

// The file, opened for reading with the sharing the C runtime's fopen uses.
class WicImageFile final : public ImageFile {
 public:
  explicit WicImageFile(HANDLE file) : file_(file) {}
  ~WicImageFile() override { CloseHandle(file_); }
  WicImageFile(const WicImageFile&) = delete;
  WicImageFile& operator=(const WicImageFile&) = delete;

  int64_t Size() override {
    LARGE_INTEGER size;
    return GetFileSizeEx(file_, &size) ? size.QuadPart : -1;
  }
  size_t ReadAt(int64_t offset, void* out, size_t count) override {
    if (offset < 0) return 0;
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    const DWORD wanted = count < 0x40000000u ? static_cast<DWORD>(count) : 0x40000000u;
    DWORD got = 0;
    if (!ReadFile(file_, out, wanted, &got, &at)) return 0;
    return got;
  }
  bool DecodeWithLibrary(const ImageHeader& header, Picture* picture) override {
    ComScope com;
    if (!com.usable()) return false;
    auto* stream = new (std::nothrow) SourceStream(*this);
    if (stream == nullptr) return false;
    const bool ok = DecodeWithWic(stream, header, picture);
    stream->Release();
    return ok;
  }

 private:
  HANDLE file_;
};

}  // namespace

std::unique_ptr<ImageFile> OpenImageFile(const char* path) {
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (length <= 0) return nullptr;
  std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[static_cast<size_t>(length)]);
  if (wide == nullptr || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.get(), length) != length)
    return nullptr;
  HANDLE file = CreateFileW(wide.get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  // Only files on disk: a name such as CON or NUL opens a device.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return nullptr;
  }
  std::unique_ptr<ImageFile> result(new (std::nothrow) WicImageFile(file));
  if (result == nullptr) CloseHandle(file);
  return result;
}

}  // namespace image_tool
