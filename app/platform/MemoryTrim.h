// Hands the memory the allocator keeps but no longer uses back to the system. glibc's malloc
// keeps freed memory in its per-thread pools; after a page closes or a burst of picture
// decodes, tens of MB sit there unused. soon() trims once things have been quiet for a moment,
// so that a burst costs one trim, not one per picture.
#pragma once

namespace MemoryTrim {

// Trims after a short quiet spell; call on the UI thread.
void soon();
// Trims now (normally soon() is what is wanted).
void now();

}  // namespace MemoryTrim
