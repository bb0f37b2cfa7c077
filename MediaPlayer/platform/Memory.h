#pragma once

// Memory the C library's allocator keeps after the program has freed it.

namespace platform {

// Gives the memory freed inside the allocator's pools back to the system. Each decoder
// thread allocates from a pool of its own, and its freed pictures and buffers stay cached
// there, held in place by the small blocks still in use around them: every file played left
// some behind, and a walk through a folder of clips grew without end. For after a file
// stops, when the engine has joined its decoder threads; playing costs nothing more.
void giveBackFreedMemory();

} // namespace platform
