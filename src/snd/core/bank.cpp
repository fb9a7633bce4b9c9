// Banks of patch slots, and the plain patch layout.
#include <cstring>
#include <new>
#include <vector>

#include "snd/core/patch_format.h"
#include "snd/core/sndcore.h"

SndBank* sndbanks[SND_BANKS];

namespace {

bool validbank(int32_t bank) { return bank >= 0 && bank < SND_BANKS && sndbanks[bank] != nullptr; }

bool isplain(const uint8_t* p, uint32_t size) { return size >= 4 && std::memcmp(p, "PATl", 4) == 0; }
bool istagged(const uint8_t* p, uint32_t size) { return size >= 4 && p[0] == 'P' && p[1] == 'T'; }

// A field holding an offset relative to its own address: the address it
// names, or null when it leaves the patch.
const uint8_t* selfrelative(const uint8_t* patch, uint32_t size, const uint8_t* field, uint64_t bytes) {
  const int64_t off = int32_t(getle32(field));
  const int64_t at = int64_t(field - patch) + off;
  if (at < 0 || at > int64_t(size)) return nullptr;
  const uint8_t* p = patch + at;
  return sndinside(patch, size, p, bytes) ? p : nullptr;
}

// Frees a slot after undoing what adding its patch did. False leaves the
// slot as it is (an unknown kind, or an unresolve that failed).
bool releaseslot(SndBank::Slot& slot) {
  uint8_t* patch = slot.patch;
  if (patch == nullptr) return true;
  // A voice must never read a patch whose memory the caller frees next.
  iSNDstoppatch(patch);
  if (isplain(patch, slot.size)) {
    if (iSNDunresolveplain(patch) < 0) return false;
  } else if (istagged(patch, slot.size)) {
    if (iSNDunresolvetaggedpatch(patch, slot.size) < 0) return false;
  } else {
    return false;
  }
  slot.patch = nullptr;
  slot.size = 0;
  return true;
}

}  // namespace

int32_t SNDbanksize(int32_t slots) {
  if (slots < 1 || slots > 65535) return SNDERR_ARG;
  return 12 + 4 * slots;
}

int32_t SNDbankcreate(int32_t slots, void* memory) {
  if (!sndstate.initialised) return SNDERR_NOTINIT;
  if (slots < 1 || slots > 65535 || memory == nullptr) return SNDERR_ARG;
  int32_t id = -1;
  for (int32_t i = 0; i < SND_BANKS; ++i)
    if (sndbanks[i] == nullptr) {
      id = i;
      break;
    }
  if (id < 0) return SNDERR_FULL;
  SndBank* bank = new (std::nothrow) SndBank{};
  SndBank::Slot* table = new (std::nothrow) SndBank::Slot[slots]();
  if (bank == nullptr || table == nullptr) {
    delete bank;
    delete[] table;
    return SNDERR_FULL;
  }
  uint8_t* m = static_cast<uint8_t*>(memory);
  std::memcpy(m, "BNKl", 4);
  m[4] = 2;
  m[6] = uint8_t(slots);
  m[7] = uint8_t(slots >> 8);
  putle32(m + 8, uint32_t(12 + 4 * slots));
  // The slot words in the caller's memory only say whether a slot is used:
  // a pointer does not fit in 32 bits here, so our own table holds it.
  std::memset(m + 12, 0, size_t(4) * slots);
  bank->memory = m;
  bank->slots = slots;
  bank->table = table;
  sndbanks[id] = bank;
  sndstate.bankshutdown = iSNDbankremove;
  return id;
}

int32_t SNDbankaddpatch(int32_t bank, int32_t* slot_out, void* patch, uint32_t size) {
  if (!sndstate.initialised) return SNDERR_NOTINIT;
  if (!validbank(bank) || patch == nullptr || slot_out == nullptr) return SNDERR_ARG;
  SndBank* b = sndbanks[bank];
  // The free slot is found and taken under the sound lock, as a remove
  // frees one: two threads adding at once would otherwise take the same.
  // The resolve reads every bank's table (a patch added twice) and so runs
  // under it too.
  iSNDlock();
  int32_t slot = -1;
  for (int32_t i = 0; i < b->slots; ++i)
    if (b->table[i].patch == nullptr) {
      slot = i;
      break;
    }
  if (slot < 0) {
    iSNDunlock();
    return SNDERR_FULL;
  }
  const int32_t r = iSNDpatchresolve(patch, patch, size);
  if (r >= 0) {
    b->table[slot] = {static_cast<uint8_t*>(patch), size};
    putle32(b->memory + 12 + 4 * slot, 1);
  }
  iSNDunlock();
  *slot_out = r < 0 ? -1 : slot;
  return r;
}

int32_t SNDbankremovepatch(int32_t bank, int32_t slot) {
  if (!sndstate.initialised) return SNDERR_NOTINIT;
  if (!validbank(bank)) return SNDERR_ARG;
  SndBank* b = sndbanks[bank];
  if (slot < 0 || slot >= b->slots) return SNDERR_ARG;
  iSNDlock();
  if (b->table[slot].patch == nullptr) {
    iSNDunlock();
    return SNDERR_ARG;
  }
  if (releaseslot(b->table[slot])) putle32(b->memory + 12 + 4 * slot, 0);
  iSNDunlock();
  return 0;
}

int32_t iSNDbankremove(int32_t bank) {
  if (bank == -1) {
    for (int32_t i = 0; i < SND_BANKS; ++i)
      if (sndbanks[i] != nullptr) iSNDbankremove(i);
    return 0;
  }
  if (!sndstate.initialised) return SNDERR_NOTINIT;
  if (!validbank(bank)) return SNDERR_ARG;
  SndBank* b = sndbanks[bank];
  iSNDlock();
  for (int32_t v = 0; v < SND_VOICES; ++v)
    if (sndvoices[v].state != SNDVOICE_FREE && sndvoices[v].handle >= 0 && sndvoices[v].bank == bank)
      SNDstop(sndvoices[v].handle);
  for (int32_t i = 0; i < b->slots; ++i)
    if (releaseslot(b->table[i])) putle32(b->memory + 12 + 4 * i, 0);
  // A slot that could not be released would keep a pointer into memory we
  // no longer track; stop its voices anyway before the bank goes.
  for (int32_t i = 0; i < b->slots; ++i)
    if (b->table[i].patch != nullptr) iSNDstoppatch(b->table[i].patch);
  sndbanks[bank] = nullptr;
  iSNDunlock();
  delete[] b->table;
  delete b;
  return 0;
}

// Every bank goes with the tables; the shutdown path has stopped the voices.
void iSNDresetbanks() {
  for (int32_t i = 0; i < SND_BANKS; ++i) {
    if (sndbanks[i] != nullptr) {
      delete[] sndbanks[i]->table;
      delete sndbanks[i];
    }
    sndbanks[i] = nullptr;
  }
}

const uint8_t* iSNDbankpatch(int32_t bank, int32_t slot, uint32_t* size) {
  if (!validbank(bank)) return nullptr;
  SndBank* b = sndbanks[bank];
  if (slot < 0 || slot >= b->slots) return nullptr;
  *size = b->table[slot].size;
  return b->table[slot].patch;
}

int32_t iSNDpatchresolve(void* patch, void* base, uint32_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(patch);
  if (patch == nullptr) return -1;
  if (isplain(p, size)) return iSNDresolveplain(patch, base, size);
  if (istagged(p, size)) return iSNDresolvetaggedpatch(patch, base, size);
  return -1;
}

int32_t iSNDreadbe(const uint8_t* data, int32_t length) {
  uint32_t v = 0;
  for (int32_t i = 0; i < length && i < 4; ++i) v = v << 8 | data[i];
  switch (length) {
    case 1: return int8_t(v);
    case 2: return int16_t(v);
    case 3: return (v & 0x800000) ? int32_t(v | 0xFF000000u) : int32_t(v);
    default: return int32_t(v);
  }
}

int64_t sndsamplebytes(int32_t bits, int32_t channels, int32_t compression, int64_t frames) {
  if ((bits != 8 && bits != 16) || (channels != 1 && channels != 2) || frames < 0) return -1;
  switch (compression) {
    case 0: return frames * (bits / 8) * channels;
    case 2:  // IMA ADPCM: a nibble per sample
      if (bits != 16) return -1;
      return channels == 1 ? (frames + 1) / 2 : frames;
    case 7:  // block ADPCM: 28 frames in 15 bytes per channel, whole blocks
      if (bits != 16) return -1;
      return (frames + 27) / 28 * 15 * channels;
    case 8:
    case 9:  // the speech codec's frames are of variable length
      if (bits != 16 || channels != 1) return -1;
      return -2;
    default: return -1;
  }
}

bool sndchecksample(int32_t bits, int32_t channels, int32_t compression, int32_t rate, int32_t frames,
                    int32_t loopstart, int32_t loopend, int32_t playtype, int64_t dataoffset,
                    uint32_t size) {
  if (playtype != 1 && playtype != 2) return false;
  if (rate <= 0 || rate > 65535) return false;
  const int64_t bytes = sndsamplebytes(bits, channels, compression, playtype == 2 ? 0 : frames);
  if (bytes == -1) return false;
  if (playtype == 2) return true;  // the data comes from the stream, not the patch
  if (loopend > 0) {
    // The looped sources read up to and including the loop end frame.
    if (loopend >= frames || loopstart > loopend) return false;
    if (compression == 8 || compression == 9) return false;  // no looped speech source
  }
  if (dataoffset < 0 || dataoffset > int64_t(size)) return false;
  if (bytes == -2) return true;
  return bytes <= int64_t(size) - dataoffset;
}

namespace {

// The sample data offset of a timbre's sample header, from the patch start.
int64_t plaindataoffset(const uint8_t* p, const uint8_t* sh, const void* base) {
  int64_t off = int32_t(getle32(sh + 24));
  if (base == nullptr) off += sh + 24 - p;
  else off += static_cast<const uint8_t*>(base) - p;
  return off;
}

// Whether every table and sample of a plain patch lies inside it and can be
// played; the resolved flag is not looked at.
bool checkplain(const uint8_t* p, uint32_t size, const void* base) {
  const int32_t timbres = p[7];
  const uint8_t* table = selfrelative(p, size, p + 12, uint64_t(timbres) * PATL_TIMBRE);
  if (table == nullptr) return false;
  const int32_t playtype = p[6];
  for (int32_t t = 0; t < timbres; ++t) {
    const uint8_t* tm = table + t * PATL_TIMBRE;
    for (int c = 0; c < 3; ++c)
      if (getle32(tm + 24 + 4 * c) != 0 && selfrelative(p, size, tm + 24 + 4 * c, SND_CURVE_BYTES) == nullptr)
        return false;
    const int32_t segments = tm[10];
    if (segments < 1) return false;
    const uint8_t* env = selfrelative(p, size, tm + 36, uint64_t(segments) * 8);
    if (env == nullptr) return false;
    for (int32_t s = 0; s < segments; ++s)
      if (int32_t(getle32(env + 8 * s)) == 0) return false;
    const uint8_t* sh = tm + PATL_SAMPLE;
    if (std::memcmp(sh, "TMpl", 4) != 0 || sh[4] != 0) return false;
    if (!sndchecksample(sh[5], sh[6], sh[7], getle16(sh + 10), int32_t(getle32(sh + 12)),
                        int32_t(getle32(sh + 16)), int32_t(getle32(sh + 20)), playtype,
                        plaindataoffset(p, sh, base), size))
      return false;
  }
  return true;
}

}  // namespace

int32_t iSNDresolveplain(void* patch, void* base, uint32_t size) {
  uint8_t* p = static_cast<uint8_t*>(patch);
  if (size < PATL_HEADER) return -1;
  if (p[5] != 0) return -1;
  // Check everything before writing anything, so a refused patch is unchanged.
  if (!checkplain(p, size, base)) return -1;
  // The sample data offset becomes relative to the patch start whatever the
  // base was; it stays a 32-bit offset, resolved into an address at play.
  const int32_t timbres = p[7];
  uint8_t* table = p + (selfrelative(p, size, p + 12, uint64_t(timbres) * PATL_TIMBRE) - p);
  std::vector<uint8_t> saved(p, p + size);
  for (int32_t t = 0; t < timbres; ++t) {
    uint8_t* sh = table + t * PATL_TIMBRE + PATL_SAMPLE;
    // Read from the saved copy: timbres may overlap one another.
    const int64_t rel = base == nullptr ? sh + 24 - p : static_cast<uint8_t*>(base) - p;
    putle32(sh + 24, uint32_t(int32_t(getle32(saved.data() + (sh - p) + 24)) + rel));
  }
  p[5] = 1;
  // A table that overlaps the fields just written would now read otherwise
  // than it was checked: such a patch is refused and put back as it was.
  if (!checkplain(p, size, p)) {
    std::memcpy(p, saved.data(), size);
    return -1;
  }
  return 0;
}

int32_t iSNDunresolveplain(void* patch) {
  // Nothing of a plain patch lives in the back-end; the resolved flag stays
  // set, so the same memory cannot be added again (the game reloads it).
  (void)patch;
  return 0;
}

int32_t iSNDpatchinfo(const void* patch, uint8_t* info, uint32_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(patch);
  std::memset(info, 0, 8);
  if (p == nullptr) return -1;
  if (isplain(p, size)) {
    if (size < PATL_HEADER) return -1;
    const uint8_t* table = selfrelative(p, size, p + 12, PATL_TIMBRE);
    if (table == nullptr || p[7] == 0) return -1;
    const uint8_t* sh = table + PATL_SAMPLE;
    info[1] = sh[5];
    info[2] = sh[7];
    info[3] = sh[6];
    putle32(info + 4, getle16(sh + 10));
    return 0;
  }
  if (!istagged(p, size)) return -1;
  PtReader r(p, size);
  PtElement e;
  while (r.next(e)) {
    if (e.marker) {
      if (e.tag == PT_END || e.tag == PT_LAYER_END) break;
      continue;
    }
    if (e.length > 4) continue;
    const int32_t v = iSNDreadbe(e.data, int32_t(e.length));
    switch (e.tag) {
      case 0x13: info[0] = uint8_t(v); break;
      case 0x81: info[1] = uint8_t(v); break;
      case 0x83: info[2] = uint8_t(v); break;
      case 0x82: info[3] = uint8_t(v); break;
      case 0x84: putle32(info + 4, uint32_t(v)); break;
      default: break;
    }
  }
  return 0;
}

bool ptreadsample(const uint8_t* patch, uint32_t size, uint32_t pos, PtSample& s) {
  s = PtSample{};
  PtReader r(patch, size);
  r.seek(pos);
  PtElement e;
  bool have8a = false;
  for (;;) {
    if (!r.next(e)) return false;
    if (e.marker) {
      if (e.tag == PT_END || e.tag == PT_LAYER_END) break;
      continue;
    }
    if (e.tag == 0x8A) {
      if (e.length < 4) return false;
      s.field = const_cast<uint8_t*>(e.data);
      have8a = true;
      continue;
    }
    if (e.length > 4) continue;
    const int32_t v = iSNDreadbe(e.data, int32_t(e.length));
    switch (e.tag) {
      case 0x81: s.bits = v; break;
      case 0x82: s.channels = v; break;
      case 0x83: s.compression = v; break;
      case 0x84: s.rate = v; break;
      case 0x85: s.frames = v; break;
      case 0x86: s.loopstart = v; break;
      case 0x87: s.loopend = v; s.looped = true; break;
      case 0x88: s.dataoffset = v; break;
      case 0x91: s.priority = v; break;
      case 0x92: s.method = v; break;
      default: break;
    }
  }
  if (s.loopstart < -1) s.loopstart = -1;
  if (s.loopend < -1) s.loopend = -1;
  return have8a;
}
