// Objects of the imaging layer: application, system, displays and buffers,
// and the operations on whole buffers.
#include "platform/imaging.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>

#include "platform/imaging_objects.h"

namespace {

// Live objects by identifier; identifiers are never reused within a run.
std::map<long, ImagingObject> objects;
// Last identifier handed out. It only grows, so a freed identifier stays dead and later lookups of
// it fail.
long lastId = 0;
// Switched by MappControl and switched back on when an application is freed. ImagingError checks
// it before printing anything.
bool printErrors = true;

// Largest buffer side and pixel count (all bands) the layer allocates.
constexpr long MaxBufferSide = 65535;
// 1 GiB, that is 1,073,741,824 bytes. The limit applies to width x height x bands, one byte per
// pixel per band.
constexpr std::size_t MaxBufferBytes = std::size_t{1} << 30;

// Kind name used only in error messages.
const char* KindName(ImagingKind kind) {
  switch (kind) {
    case ImagingKind::Application: return "application";
    case ImagingKind::System: return "system";
    case ImagingKind::Display: return "display";
    case ImagingKind::Buffer: return "buffer";
  }
  // Reached only for a value outside the enumerators.
  return "object";
}

long AddObject(const ImagingObject& object) {
  // Pre-increment makes the first identifier 1, so 0 stays free to mean failure.
  const long id = ++lastId;
  objects.emplace(id, object);
  return id;
}

// Non-zero when a live object names `id` as its owner (or parent).
bool HasDependants(long id) {
  // Scans every live object. Identifiers are unique across kinds, so for a buffer only its
  // children can match, and for a system both its displays and its root buffers match.
  return std::any_of(objects.begin(), objects.end(),
                     [id](const auto& entry) { return entry.second.owner == id; });
}

// Frees the application or system `id` unless objects still depend on it;
// true when it was freed.
bool FreeOwner(long id, ImagingKind kind, const char* caller) {
  // FindImagingObject has already reported the error under `caller`.
  if (FindImagingObject(id, kind, caller) == nullptr) return false;
  if (HasDependants(id)) {
    ImagingError("%s: %s %ld still owns live objects.", caller, KindName(kind), id);
    return false;
  }
  // Reached only after the dependants check, so a refused free leaves the object counted by
  // ImagingLiveObjects.
  objects.erase(id);
  return true;
}

// Writes the identifier to the optional out parameter and also returns it, so a failure path
// reports 0 both ways.
long StoreId(long id, long* out) {
  if (out != nullptr) *out = id;
  return id;
}

}  // namespace

// Fails for an unknown identifier and for a live one of another kind alike. A buffer identifier
// given where a display is expected is refused here.
ImagingObject* FindImagingObject(long id, ImagingKind kind, const char* caller) {
  const auto it = objects.find(id);
  if (it == objects.end() || it->second.kind != kind) {
    ImagingError("%s: %ld is not a live %s.", caller, id, KindName(kind));
    return nullptr;
  }
  return &it->second;
}

void ImagingError(const char* format, ...) {
  // When printing is off, the arguments are never touched.
  if (!printErrors) return;
  std::va_list args;
  va_start(args, format);
  std::fputs("Imaging error: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
}

long NewImagingBuffer(long sys, int width, int height, int bands, int bits, long attribute,
                      const char* caller) {
  if (FindImagingObject(sys, ImagingKind::System, caller) == nullptr) return 0;
  // The sides are checked before their product is formed.
  if (width < 1 || height < 1 || width > MaxBufferSide || height > MaxBufferSide) {
    ImagingError("%s: size %i x %i is out of range.", caller, width, height);
    return 0;
  }
  // One byte per pixel per band, whatever `bits` says.
  const std::size_t planeSize = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Each side may be in range while the total is not. For example, 65535 x 65535 x 1 is about
  // 4.29e9 bytes and is refused, while 1024 x 768 x 3 = 2,359,296 passes.
  if (planeSize * static_cast<std::size_t>(bands) > MaxBufferBytes) {
    ImagingError("%s: %i x %i x %i bytes are too many.", caller, width, height, bands);
    return 0;
  }
  ImagingObject buffer{ImagingKind::Buffer};
  buffer.owner = sys;
  buffer.width = width;
  buffer.height = height;
  buffer.bands = bands;
  buffer.bits = bits;
  buffer.attribute = attribute;
  try {
    // The vector of `n` bytes is value-initialized to zeros. It is held through a shared_ptr so
    // that child buffers see the same pixels.
    buffer.pixels = std::make_shared<std::vector<std::uint8_t>>(planeSize * static_cast<std::size_t>(bands));
  } catch (const std::bad_alloc&) {
    ImagingError("%s: out of memory.", caller);
    return 0;
  }
  // Stride is the root's width. Children inherit it by copying the object, so their rows step over
  // whole root rows.
  buffer.stride = static_cast<std::size_t>(width);
  buffer.planeSize = planeSize;
  return AddObject(buffer);
}

long MappAlloc(long /*initFlag*/, long* appId) {
  // No limit on live applications. initFlag is ignored.
  return StoreId(AddObject(ImagingObject{ImagingKind::Application}), appId);
}

void MappControl(long controlType, long value) {
  if (controlType == ImagingErrorPrint) {
    // Any value other than ImagingPrintDisable turns printing on.
    printErrors = value != ImagingPrintDisable;
  } else {
    ImagingError("MappControl: unknown control type %ld.", controlType);
  }
}

// Refused while any system still names this application as its owner.
void MappFree(long app) {
  // The next application starts with error printing on again.
  if (FreeOwner(app, ImagingKind::Application, "MappFree")) printErrors = true;
}

long MsysAlloc(const char* descriptor, long /*deviceNumber*/, long /*initFlag*/, long* sysId) {
  long app = 0;
  // The map iterates in ascending identifier order, so the system goes to the live application
  // with the highest identifier.
  for (const auto& [id, object] : objects) {
    if (object.kind == ImagingKind::Application) app = id;
  }
  if (app == 0) {
    ImagingError("MsysAlloc: no live application.");
    return StoreId(0, sysId);
  }
  // The descriptor is compared by content, not by pointer.
  if (descriptor == nullptr || std::strcmp(descriptor, ImagingSystemVga) != 0) {
    ImagingError("MsysAlloc: unknown system descriptor.");
    return StoreId(0, sysId);
  }
  ImagingObject system{ImagingKind::System};
  system.owner = app;
  return StoreId(AddObject(system), sysId);
}

void MsysFree(long sys) { FreeOwner(sys, ImagingKind::System, "MsysFree"); }

long MdispAlloc(long sys, long /*deviceNumber*/, const char* format, long /*initFlag*/,
                long* dispId) {
  if (FindImagingObject(sys, ImagingKind::System, "MdispAlloc") == nullptr) return StoreId(0, dispId);
  int width = 0;
  int height = 0;
  int depth = 0;
  // Text after the third number is ignored, so "1024x768x8PP" gives 1024, 768 and 8. Only depth 8
  // is accepted.
  if (format == nullptr || std::sscanf(format, "%ix%ix%i", &width, &height, &depth) != 3 ||
      width < 1 || height < 1 || width > MaxBufferSide || height > MaxBufferSide || depth != 8) {
    ImagingError("MdispAlloc: unknown display format.");
    return StoreId(0, dispId);
  }
  ImagingObject display{ImagingKind::Display};
  display.owner = sys;
  display.displayWidth = width;
  display.displayHeight = height;
  return StoreId(AddObject(display), dispId);
}

void MdispSelect(long disp, long buf) {
  // Both lookups run before the test, so two bad identifiers give two error lines.
  ImagingObject* display = FindImagingObject(disp, ImagingKind::Display, "MdispSelect");
  const ImagingObject* buffer = FindImagingObject(buf, ImagingKind::Buffer, "MdispSelect");
  if (display == nullptr || buffer == nullptr) return;
  // Every bit of ImagingAttrDisplayable must be set, so an ImagingAttrImage buffer (4 & 0x24 = 4)
  // is refused. A child copies its parent's attribute, so a displayable child of exactly the
  // display's size passes.
  if ((buffer->attribute & ImagingAttrDisplayable) != ImagingAttrDisplayable ||
      buffer->width != display->displayWidth || buffer->height != display->displayHeight) {
    ImagingError("MdispSelect: buffer %ld is not a displayable buffer of the display's size.", buf);
    return;
  }
  // Overwrites any earlier selection directly, with no deselect step.
  display->shown = buf;
  ShowDisplayWindow(disp);
}

void MdispDeselect(long disp, long buf) {
  ImagingObject* display = FindImagingObject(disp, ImagingKind::Display, "MdispDeselect");
  if (display == nullptr) return;
  // `shown` 0 means nothing is shown, so deselecting buffer 0 is reported rather than accepted.
  if (display->shown != buf || buf == 0) {
    ImagingError("MdispDeselect: display %ld does not show buffer %ld.", disp, buf);
    return;
  }
  // The window is closed before the selection is cleared.
  HideDisplayWindow(disp);
  display->shown = 0;
}

void MdispFree(long disp) {
  const ImagingObject* display = FindImagingObject(disp, ImagingKind::Display, "MdispFree");
  if (display == nullptr) return;
  if (display->shown != 0) {
    ImagingError("MdispFree: display %ld still shows buffer %ld.", disp, display->shown);
    return;
  }
  // Reached only when no buffer is shown. Together with the display check in MbufFree, `shown`
  // never names a freed buffer.
  objects.erase(disp);
}

long MbufAlloc2d(long sys, long width, long height, long type, long attribute, long* bufId) {
  // Only exact attribute values are taken, not combinations of bits.
  if (type != ImagingType8Bit ||
      (attribute != ImagingAttrImage && attribute != ImagingAttrDisplayable)) {
    ImagingError("MbufAlloc2d: unsupported type %ld or attribute %ld.", type, attribute);
    return StoreId(0, bufId);
  }
  // The range is checked on `long`, so the int casts below cannot truncate.
  if (width < 1 || height < 1 || width > MaxBufferSide || height > MaxBufferSide) {
    ImagingError("MbufAlloc2d: size %ld x %ld is out of range.", width, height);
    return StoreId(0, bufId);
  }
  return StoreId(NewImagingBuffer(sys, static_cast<int>(width), static_cast<int>(height), 1, 8,
                                  attribute, "MbufAlloc2d"),
                 bufId);
}

long MbufChild2d(long parent, long x, long y, long width, long height, long* bufId) {
  const ImagingObject* owner = FindImagingObject(parent, ImagingKind::Buffer, "MbufChild2d");
  if (owner == nullptr) return StoreId(0, bufId);
  // Compared against the room left (`owner->width - x`) rather than summing `x + width`, which
  // could overflow. With a parent 100 wide and x = 90, width 10 fits and width 11 is refused.
  if (x < 0 || y < 0 || width < 1 || height < 1 || width > owner->width - x ||
      height > owner->height - y) {
    ImagingError("MbufChild2d: %ld x %ld at (%ld, %ld) does not fit into buffer %ld.", width, height,
                 x, y, parent);
    return StoreId(0, bufId);
  }
  // The copy brings along bands, bits, attribute, the pixel pointer, stride and planeSize. Offsets
  // add up, so a child at (10, 5) of a child at (20, 30) reads the root at (30, 35).
  ImagingObject child = *owner;
  child.owner = parent;
  child.width = static_cast<int>(width);
  child.height = static_cast<int>(height);
  child.offsetX = owner->offsetX + static_cast<int>(x);
  child.offsetY = owner->offsetY + static_cast<int>(y);
  return StoreId(AddObject(child), bufId);
}

long MbufInquire(long buf, long item, int* value) {
  const ImagingObject* buffer = FindImagingObject(buf, ImagingKind::Buffer, "MbufInquire");
  // Stays 0 for an unknown buffer or item, and is still written to `value`.
  int answer = 0;
  if (buffer != nullptr) {
    switch (item) {
      case ImagingSizeX: answer = buffer->width; break;
      case ImagingSizeY: answer = buffer->height; break;
      case ImagingSizeBand: answer = buffer->bands; break;
      case ImagingSizeBit: answer = buffer->bits; break;
      default: ImagingError("MbufInquire: unknown item %ld.", item); break;
    }
  }
  if (value != nullptr) *value = answer;
  return answer;
}

void MbufGet(long buf, std::uint8_t* memory) {
  const ImagingObject* buffer = FindImagingObject(buf, ImagingKind::Buffer, "MbufGet");
  if (buffer == nullptr || memory == nullptr) return;
  const auto width = static_cast<std::size_t>(buffer->width);
  // Memory is packed band after band, each band top-down at `width` bytes per row. BufferRow
  // applies the stride and offsets, so a child yields only its rectangle.
  for (int band = 0; band < buffer->bands; ++band) {
    for (int y = 0; y < buffer->height; ++y) {
      std::memcpy(memory, BufferRow(*buffer, band, y), width);
      memory += width;
    }
  }
}

// Mirrors MbufGet in the other direction, with the same packed layout.
void MbufPut(long buf, const std::uint8_t* memory) {
  const ImagingObject* buffer = FindImagingObject(buf, ImagingKind::Buffer, "MbufPut");
  if (buffer == nullptr || memory == nullptr) return;
  const auto width = static_cast<std::size_t>(buffer->width);
  for (int band = 0; band < buffer->bands; ++band) {
    for (int y = 0; y < buffer->height; ++y) {
      std::memcpy(BufferRow(*buffer, band, y), memory, width);
      memory += width;
    }
  }
}

void MbufCopy(long source, long destination) {
  const ImagingObject* from = FindImagingObject(source, ImagingKind::Buffer, "MbufCopy");
  const ImagingObject* to = FindImagingObject(destination, ImagingKind::Buffer, "MbufCopy");
  if (from == nullptr || to == nullptr) return;
  // Only the top-left area and the bands both buffers have are copied. For example, 100x50 into
  // 80x60 copies 80x50.
  const int width = std::min(from->width, to->width);
  const int height = std::min(from->height, to->height);
  const int bands = std::min(from->bands, to->bands);
  // Parent and child share pixels: rows may overlap, so memmove.
  for (int band = 0; band < bands; ++band) {
    // When both share the same pixel vector and the source lies above the destination, a top-down
    // copy would overwrite source rows before reading them, so rows go bottom-up. memmove covers
    // overlap within a single row.
    if (from->offsetY < to->offsetY && from->pixels == to->pixels) {
      for (int y = height - 1; y >= 0; --y) {
        std::memmove(BufferRow(*to, band, y), BufferRow(*from, band, y), static_cast<std::size_t>(width));
      }
    } else {
      for (int y = 0; y < height; ++y) {
        std::memmove(BufferRow(*to, band, y), BufferRow(*from, band, y), static_cast<std::size_t>(width));
      }
    }
  }
}

void MbufClear(long buf, double value) {
  const ImagingObject* buffer = FindImagingObject(buf, ImagingKind::Buffer, "MbufClear");
  if (buffer == nullptr) return;
  // For example, 127.6 gives 128, -3 gives 0 and 300 gives 255.
  const std::uint8_t level = ImagingLevel(value);
  for (int band = 0; band < buffer->bands; ++band) {
    for (int y = 0; y < buffer->height; ++y) {
      std::memset(BufferRow(*buffer, band, y), level, static_cast<std::size_t>(buffer->width));
    }
  }
}

void MbufFree(long buf) {
  if (FindImagingObject(buf, ImagingKind::Buffer, "MbufFree") == nullptr) return;
  // Children are checked before displays. Either refusal leaves the buffer live.
  if (HasDependants(buf)) {
    ImagingError("MbufFree: buffer %ld still has live children.", buf);
    return;
  }
  for (const auto& [id, object] : objects) {
    if (object.kind == ImagingKind::Display && object.shown == buf) {
      ImagingError("MbufFree: buffer %ld is still shown on display %ld.", buf, id);
      return;
    }
  }
  // Erasing drops this buffer's reference to the pixel vector. The vector goes only with the last
  // buffer holding it.
  objects.erase(buf);
}

// Counts objects of every kind together.
long ImagingLiveObjects() { return static_cast<long>(objects.size()); }
