#pragma once

// How the C library's allocator serves a program that mostly waits: glibc's defaults suit
// servers with many busy threads, not a tray program whose few threads belong to Qt.
namespace tokala::HeapUse {

// Every thread allocates from the one main heap instead of an arena of its own (about 250 KiB of
// memory for Qt's D-Bus, network and pool threads, which allocate little). Call first in main(),
// before any thread starts.
void shareOneHeap();

// Hands memory freed since the last call back to the system. Parsing a page of reminders needs
// several times the page for a moment; without this the heap keeps that high-water mark for the
// life of the program. Cheap (a walk over the free lists): for after each refresh.
void releaseFreed();

} // namespace tokala::HeapUse
