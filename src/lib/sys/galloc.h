// Checked allocations for plain memory whose owner keeps only a pointer.
// Each lies in an MB_VMM block of its own, between two no-access pages,
// framed by a head tag with its size and a tail tag, so that gfree can tell
// a good pointer from a damaged block or one freed twice.
#pragma once

// size usable bytes, or 0 (after a fatal error) for a size below 1.
void* galloc(int size);

// 1 when the block was freed; 0 when it was refused (after a fatal error).
int gfree(void* pointer);

// Allocations not yet freed.
int galloccount();
