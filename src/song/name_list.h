#pragma once
// The song chooser's list of file names: entries in byte order of their names
// between a head sentinel (" ") and a tail sentinel ("{THE END}").

#include <cstdint>

struct NameEntry {
  char name[13] = {};
  char tag[21] = {};  // " " not ticked, "X" ticked
  NameEntry* next = nullptr;
  NameEntry* prev = nullptr;
};

extern NameEntry* NameHead;
extern NameEntry* NameTail;

// Links a copy of the scratch's name and tag in order (after any equal name);
// creates the list first when head is null. The head, or null when out of
// memory.
NameEntry* NameListInsert(const NameEntry* scratch, NameEntry* head);
// From start, the last entry before the tail whose name is not above entry's.
NameEntry* NameListFindBefore(const NameEntry* entry, NameEntry* start);
// Releases every entry; NameHead and NameTail become null.
void NameListFree(NameEntry* head);
