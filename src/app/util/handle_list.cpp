/*
 * Keeps arrays of fixed-size items in a single memory handle, locking the block for each access
 * and resizing it when an append does not fit. Creation stores a number for the dispose function,
 * and destruction and deletion turn it back into a pointer through a table shared by the lists.
 * The functions that take a header work on a block the caller has already locked.
 */
#include "app/util/handle_list.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint64_t kHeaderBytes = 20;  // the block's fixed overhead as the list sizes it

// Created on first use and never deleted, so a number stored in a header keeps its meaning until
// the process ends.
std::vector<HandleListDisposeFn>& disposers() {
  static auto* v = new std::vector<HandleListDisposeFn>;
  return *v;
}

// The number of a dispose function; 0 for none. The program has few such
// functions, each numbered once.
uint32_t disposenumber(HandleListDisposeFn fn) {
  if (!fn) return 0;
  auto& v = disposers();
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == fn) return static_cast<uint32_t>(i + 1);
  v.push_back(fn);
  return static_cast<uint32_t>(v.size());
}

// Subtracts instead of adding so that a huge n cannot wrap: with count 5, index 1 and n
// 0xFFFFFFFF, the test is n <= 4 and fails.
bool runinside(const HandleListHeader* h, uint32_t index, uint32_t n) {
  return index <= h->count && n <= h->count - index;
}

// Needs a run that runinside accepted. Bytes past the new count are left as they were.
void closegap(HandleListHeader* h, uint32_t index, uint32_t n) {
  if (index + n < h->count)
    std::memmove(HandleListItem(h, index), HandleListItem(h, index + n),
                 static_cast<size_t>(h->count - index - n) * h->itemSize);
  h->count -= n;
}

}  // namespace

HandleListDisposeFn HandleListDisposeOf(const HandleListHeader* header) {
  const uint32_t n = header->dispose;
  const auto& v = disposers();
  // Testing n >= 1 first keeps n - 1 from wrapping for 0.
  return n >= 1 && n <= v.size() ? v[n - 1] : nullptr;
}

MemHandle HandleListNew(uint32_t capacity, uint32_t itemSize, HandleListDisposeFn dispose) {
  // Capacity is widened before the 1 is added, so 0xFFFFFFFF does not wrap to 0. 20 items of 12
  // bytes take 20 + 21 * 12 = 272.
  const uint64_t bytes = kHeaderBytes + (static_cast<uint64_t>(capacity) + 1) * itemSize;
  if (bytes > UINT32_MAX) return 0;
  const MemHandle h = AllocHandle(static_cast<uint32_t>(bytes), MEM_ZERO);
  if (!h) return 0;
  auto* hdr = static_cast<HandleListHeader*>(LockHandle(h));
  if (!hdr) {
    FreeHandle(h);
    return 0;
  }
  hdr->capacity = capacity;
  hdr->count = 0;
  hdr->itemSize = itemSize;
  hdr->dispose = disposenumber(dispose);
  UnlockHandle(h);
  return h;
}

void HandleListDispose(MemHandle list, int callDispose) {
  auto* hdr = static_cast<HandleListHeader*>(LockHandle(list));
  if (!hdr) return;
  if (callDispose) {
    if (HandleListDisposeFn fn = HandleListDisposeOf(hdr))
      for (uint32_t i = 0; i < hdr->count; ++i) fn(HandleListItem(hdr, i));
  }
  UnlockHandle(list);
  FreeHandle(list);
}

ErrorCode HandleListAppend(MemHandle list, const void* items, uint32_t n) {
  auto* hdr = static_cast<HandleListHeader*>(LockHandle(list));
  if (!hdr) return ERR_INVALID_HANDLE;
  const uint8_t* src = static_cast<const uint8_t*>(items);
  if (n > hdr->capacity - hdr->count) {
    // Capacity 20 with 10 in use and 100 more gives 40, then 110. A capacity of 0 doubles to 0, so
    // want decides.
    uint64_t cap = static_cast<uint64_t>(hdr->capacity) * 2;
    const uint64_t want = static_cast<uint64_t>(hdr->count) + n;
    if (want > cap) cap = want;
    const uint64_t bytes = kHeaderBytes + cap * hdr->itemSize;
    // cap is tested by itself because the product may wrap 64 bits once cap exceeds 32.
    if (cap > UINT32_MAX || bytes > UINT32_MAX) {
      UnlockHandle(list);
      return ERR_MEMORY_FULL;
    }
    // Items taken from the list itself must survive the move.
    const uint8_t* base = reinterpret_cast<const uint8_t*>(hdr);
    const uint32_t oldsize = GetHandleSize(list);
    const bool own = src >= base && src < base + oldsize;
    // Kept as an offset, since the resize may change the block's address.
    const size_t offset = own ? static_cast<size_t>(src - base) : 0;
    UnlockHandle(list);
    if (ErrorCode err = SetHandleSize(list, static_cast<uint32_t>(bytes), 0)) return err;
    hdr = static_cast<HandleListHeader*>(LockHandle(list));
    hdr->capacity = static_cast<uint32_t>(cap);
    if (own) src = reinterpret_cast<const uint8_t*>(hdr) + offset;
  }
  std::memmove(HandleListItem(hdr, hdr->count), src, static_cast<size_t>(n) * hdr->itemSize);
  hdr->count += n;
  UnlockHandle(list);
  return ERR_NONE;
}

void HandleListDelete(HandleListHeader* header, uint32_t index, uint32_t n) {
  if (!header || !runinside(header, index, n)) return;
  // Dispose must run before the gap closes, because closing it overwrites the run.
  if (HandleListDisposeFn fn = HandleListDisposeOf(header))
    for (uint32_t i = 0; i < n; ++i) fn(HandleListItem(header, index + i));
  closegap(header, index, n);
}

void HandleListRemove(HandleListHeader* header, uint32_t index, uint32_t n) {
  if (!header || !runinside(header, index, n)) return;
  closegap(header, index, n);
}

int HandleListRemoveItem(HandleListHeader* header, const void* value) {
  if (!header) return 0;
  for (uint32_t i = 0; i < header->count; ++i) {
    if (std::memcmp(HandleListItem(header, i), value, header->itemSize) == 0) {
      closegap(header, i, 1);
      return 1;
    }
  }
  return 0;
}
