/*
 * Keeps the names in a sorted, doubly linked list between two sentinels, with a map beside it that
 * finds the insertion point. NameListInsert copies the entry, asks NameListFindBefore for its
 * predecessor, links it there and then updates the map. The map describes only the list at
 * NameHead, so changes to that list must go through these functions.
 */
#include "song/name_list.h"

#include <cstring>
#include <iterator>
#include <map>
#include <new>
#include <string>

#include "pc/services/dos.h"
#include "pc/services/far_heap.h"

NameEntry* NameHead = nullptr;
NameEntry* NameTail = nullptr;

namespace {

// The last entry of each name, so that a directory of thousands of files is
// not walked once per name; the walk from the head gives the same entries.
std::map<std::string, NameEntry*> LastOfName;

// As much of text as the field holds, always terminated.
template <std::size_t N>
void CopyField(char (&field)[N], const char* text) {
  const std::size_t n = strnlen(text, N - 1);
  std::memcpy(field, text, n);
  field[n] = '\0';
}

NameEntry* NewEntry(const char* name, const char* tag) {
  void* block = pc::FarAlloc(sizeof(NameEntry));
  if (block == nullptr) return nullptr;
  NameEntry* entry = new (block) NameEntry{};
  CopyField(entry->name, name);
  CopyField(entry->tag, tag);
  return entry;
}

void LinkAfter(NameEntry* p, NameEntry* n) {
  n->next = p->next;
  n->prev = p;
  if (p->next != nullptr) p->next->prev = n;
  p->next = n;
}

}  // namespace

NameEntry* NameListFindBefore(const NameEntry* entry, NameEntry* start) {
  if (start == NameHead && start != nullptr && NameTail != nullptr) {
    const auto above = LastOfName.upper_bound(entry->name);
    // upper_bound gives the first name above the one sought, and the pair before it holds the
    // predecessor: for B among A and C it finds C and steps back to A. With no name lower or
    // equal, the head sentinel is the answer.
    return above == LastOfName.begin() ? start : std::prev(above)->second;
  }
  NameEntry* e = start;
  // The tail is told by its address, so a name sorting above its text still goes in front of it.
  while (e->next != nullptr && e->next != NameTail &&
         std::strcmp(e->next->name, entry->name) <= 0) {
    e = e->next;
  }
  return e;
}

NameEntry* NameListInsert(const NameEntry* scratch, NameEntry* head) {
  NameEntry* n = NewEntry(scratch->name, scratch->tag);
  if (n == nullptr) {
    pc::DosWriteStdout("\n Out of memory.");
    return nullptr;
  }
  if (head == nullptr) {
    NameEntry* h = NewEntry(" ", " ");
    NameEntry* t = h == nullptr ? nullptr : NewEntry("{THE END}", "{THE END}");
    // No global has changed yet, so running out of memory leaves them as they were.
    if (t == nullptr) {
      pc::FarFree(h);
      pc::FarFree(n);
      pc::DosWriteStdout("\n Out of memory.");
      return nullptr;
    }
    LastOfName.clear();
    NameHead = h;
    NameTail = t;
    LinkAfter(h, t);
    LinkAfter(h, n);
    LastOfName[n->name] = n;
    return h;
  }
  NameEntry* p = NameListFindBefore(n, head);
  LinkAfter(p, n);
  if (head == NameHead) LastOfName[n->name] = n;
  return head;
}

void NameListFree(NameEntry* head) {
  NameEntry* e = head;
  while (e != nullptr) {
    NameEntry* next = e->next;
    pc::FarFree(e);
    e = next;
  }
  NameHead = nullptr;
  NameTail = nullptr;
  LastOfName.clear();
}
