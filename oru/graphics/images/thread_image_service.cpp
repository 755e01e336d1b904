/*
 * Implements the per-thread image service: raster images decoded from memory or from a package
 * member, layered documents loaded through a shared cache, one growing scratch surface, and mask
 * images. Each method that hands out an object first clears *out, then refuses calls from any
 * thread but the constructing one with kErrWrongState. LoadImage opens the member and passes its
 * bytes to LoadImageMemory, so both decode the same way. Layered loads go through
 * PsdCache::FindOrLoad with a loader lambda, so the cache decides whether the member is opened at
 * all; ForgetLayeredImages clears that cache without the thread check.
 */
#include "oru/graphics/images/thread_image_service.h"

#include <algorithm>
#include <new>
#include <string>

#include "foundation/util/result.h"
#include "interfaces/runtime/resource_file.h"
#include "oru/graphics/canvas/surface_object.h"
#include "oru/graphics/images/foreign_decoder.h"
#include "oru/graphics/images/layered_image.h"
#include "oru/graphics/images/mask_image.h"

namespace vk2::oru {
namespace {

// Opens a package member; the stream holds the member's bytes.
int32_t OpenMember(MResourceFile* package, const char* name, RefPtr<MResourceStream>* stream) {
  // A null package, a null name or an empty name gives kErrMissingArg before the package is asked
  // anything.
  if (!package || !name || !*name) return kErrMissingArg;
  // The package fills `stream` through Put(), and its result code is returned unchanged.
  return package->OpenResource(name, stream->Put());
}

}  // namespace

// Records the constructing thread as owner_; the cache comes in as a shared_ptr, so other holders
// of the same PsdCache see the same loaded documents.
ThreadImageServiceObject::ThreadImageServiceObject(std::shared_ptr<PsdCache> cache)
    : owner_(std::this_thread::get_id()), cache_(std::move(cache)) {}

int32_t ThreadImageServiceObject::LoadImageMemory(const void* data, uint64_t size,
                                                  MRasterImage** out) {
  if (!out) return kErrMissingArg;
  *out = nullptr;
  // *out is cleared before this check, so a refused call still leaves the caller's pointer null.
  if (!OnOwnThread()) return kErrWrongState;
  PixelBuffer pixels;
  const int32_t r =
      DecodeForeignImage(static_cast<const uint8_t*>(data), static_cast<size_t>(size), &pixels);
  // A negative decoder code is returned as is, and no image is made.
  if (r < 0) return r;
  return HandOutImage(PixelImage::Make(std::move(pixels)), out);
}

int32_t ThreadImageServiceObject::LoadImage(MResourceFile* package, const char* name,
                                            MRasterImage** out) {
  if (!out) return kErrMissingArg;
  *out = nullptr;
  if (!OnOwnThread()) return kErrWrongState;
  RefPtr<MResourceStream> stream;
  const int32_t r = OpenMember(package, name, &stream);
  if (r < 0) return r;
  // `stream` holds the member until LoadImageMemory returns, so Data() stays valid while decoding;
  // LoadImageMemory repeats the argument and thread checks.
  return LoadImageMemory(stream->Data(), stream->Size(), out);
}

int32_t ThreadImageServiceObject::LoadLayeredImage(MResourceFile* package, const char* name,
                                                   MLayeredImage** out) {
  if (!out) return kErrMissingArg;
  *out = nullptr;
  if (!OnOwnThread()) return kErrWrongState;
  // Checked here as well as in OpenMember, because IsLayeredImageName and the cache would
  // otherwise receive a null package or name.
  if (!package || !name) return kErrMissingArg;
  if (!IsLayeredImageName(name)) return kErrNotSupported;
  // Captures package and name by value and runs only when the cache invokes it; *loaded is set
  // only when opening, allocating and LoadStream all succeed.
  auto load = [package, name](RefPtr<LayeredImageObject>* loaded) {
    RefPtr<MResourceStream> stream;
    int32_t r = OpenMember(package, name, &stream);
    if (r < 0) return r;
    // nothrow new turns a failed allocation into kErrOutOfMemory instead of an exception.
    RefPtr<LayeredImageObject> doc(new (std::nothrow) LayeredImageObject);
    if (!doc) return kErrOutOfMemory;
    r = doc->LoadStream(stream.Get());
    if (r < 0) return r;
    *loaded = std::move(doc);
    return kOk;
  };
  RefPtr<LayeredImageObject> doc;
  const int32_t r = cache_->FindOrLoad(package, name, load, &doc);
  if (r < 0) return r;
  *out = doc.Detach();
  return kOk;
}

int32_t ThreadImageServiceObject::ForgetLayeredImages() {
  cache_->Clear();
  return kOk;
}

int32_t ThreadImageServiceObject::GetScratch(int32_t width, int32_t height, MSurface** out) {
  if (!out) return kErrMissingArg;
  *out = nullptr;
  if (!OnOwnThread()) return kErrWrongState;
  // Zero sides are accepted; a negative side or one above kMaxSurfaceSide fails before anything is
  // allocated.
  if (width < 0 || height < 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) {
    return kErrOutOfRange;
  }
  // Grows to the union of every size asked so far, so alternating sizes do not reallocate.
  const int32_t w = std::max(width, scratchWidth_);
  const int32_t h = std::max(height, scratchHeight_);
  // Example: after 100x50, asking 60x80 resizes to 100x80; asking 100x80 again changes nothing and
  // returns the same surface.
  if (!scratch_ || w != scratchWidth_ || h != scratchHeight_) {
    // Only the first call creates a surface; later growth resizes it. On failure the recorded size
    // is left as it was.
    const int32_t r = scratch_ ? scratch_->Resize(w, h)
                               : gfx::CreateSurface(w, h, PixelFormat::kArgb32, &scratch_);
    if (r < 0) return r;
    scratchWidth_ = w;
    scratchHeight_ = h;
  }
  *out = RefPtr<MSurface>(scratch_).Detach();
  return kOk;
}

int32_t ThreadImageServiceObject::CreateMask(int32_t width, int32_t height, MMaskImage** out) {
  if (!out) return kErrMissingArg;
  *out = nullptr;
  if (!OnOwnThread()) return kErrWrongState;
  RefPtr<MaskImage> mask;
  // Unlike GetScratch, the sizes go to MaskImage::Create as given; a negative result is returned
  // as is.
  const int32_t r = MaskImage::Create(width, height, &mask);
  if (r < 0) return r;
  *out = mask.Detach();
  return kOk;
}

}  // namespace vk2::oru
