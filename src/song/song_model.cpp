#include "song/song_model.h"

#include <cstring>
#include <iterator>
#include <map>
#include <new>

#include "pc/services/dos.h"
#include "pc/services/far_heap.h"

SongElement* SongHead = nullptr;
SongElement* SongScratch = nullptr;
std::int16_t CurrentPage = 1;
std::int16_t SongTempo = 120;
char SongPath[kSongPathBytes] = "newsong.kv1";
char LyricLines[kLyricLineCount][kLyricLineBytes] = {};
std::int16_t FixedPageFlag = 0;

namespace {

// Every element after the head whose key is above all keys before it, by key.
// The walk of SongFindBefore from the head stops in front of the first element
// whose key reaches the one sought, and that element is always one of these,
// so a lookup here gives the walk's answer without walking. Loading a large
// file would otherwise walk the list once per record.
std::map<std::int16_t, SongElement*> RisingKeys;
SongElement* IndexedHead = nullptr;  // the list RisingKeys describes
SongElement* LastElement = nullptr;  // its element without a next

const bool kLyricsReady = (LyricsClear(), true);

SongElement* NewElement() {
  void* block = pc::FarAlloc(sizeof(SongElement));
  return block == nullptr ? nullptr : new (block) SongElement{};
}

void FreeElement(SongElement* element) { pc::FarFree(element); }

void CopyWords(SongElement* to, const SongElement* from) {
  to->page = from->page;
  to->staff = from->staff;
  to->x = from->x;
  to->y = from->y;
  to->glyph = from->glyph;
  to->group = from->group;
  to->extra = from->extra;
  to->tempo = from->tempo;
  to->mark = from->mark;
  to->pitch = from->pitch;
  to->ticks = from->ticks;
}

bool SamePlace(const SongElement* a, const SongElement* b) {
  return a->page == b->page && a->staff == b->staff && a->x == b->x;
}

void ForgetIndex() {
  RisingKeys.clear();
  IndexedHead = nullptr;
  LastElement = nullptr;
}

// The list now holds head, n, tail (n may be null) and nothing else.
void IndexNewList(SongElement* head, SongElement* n, SongElement* tail) {
  ForgetIndex();
  IndexedHead = head;
  LastElement = tail != nullptr ? tail : head;
  std::int16_t highest = 0;
  bool any = false;
  for (SongElement* e : {n, tail}) {
    if (e == nullptr) continue;
    const std::int16_t key = SortKey(e);
    if (!any || key > highest) {
      RisingKeys[key] = e;
      highest = key;
      any = true;
    }
  }
}

// n was just linked after p by SongInsert, p being SongFindBefore's answer.
void IndexLinked(SongElement* head, SongElement* p, SongElement* n) {
  if (head != IndexedHead) {
    // Linked into a list the index does not describe: walk from now on.
    ForgetIndex();
    return;
  }
  const std::int16_t key = SortKey(n);
  if (p == head) {
    // n comes first: no key at or below its own rises any more.
    RisingKeys.erase(RisingKeys.begin(), RisingKeys.upper_bound(key));
  }
  // Otherwise every key before n is below its own, and an element behind it
  // with the same key no longer rises.
  RisingKeys[key] = n;
  if (n->next == nullptr) LastElement = n;
}

SongElement* FindByIndex(std::int16_t key) {
  const auto it = RisingKeys.lower_bound(key);
  return it == RisingKeys.end() ? LastElement : it->second->prev;
}

}  // namespace

std::int16_t SortKey(const SongElement* element) {
  const int x = element->x;
  int column = 0;  // x from 1 to 90 other than 38 and 80, or below 0
  if (x > 90) {
    column = x / 20 - 1;
  } else if (x == 0) {
    column = 1;
  } else if (x == 38) {
    column = 2;
  } else if (x == 80) {
    column = 3;
  }
  return static_cast<std::int16_t>(element->page * 128 + element->staff * 32 + column);
}

SongElement* SongFindBefore(const SongElement* key, SongElement* start) {
  if (start == nullptr) return nullptr;
  const std::int16_t k = SortKey(key);
  std::int16_t c = 0;
  if (c >= k) return start;
  if (start == SongHead && start == IndexedHead) return FindByIndex(k);
  SongElement* e = start;
  while (c < k) {
    if (e->next == nullptr) break;
    c = SortKey(e->next);
    if (c < k) e = e->next;
  }
  return e;
}

SongElement* SongInsert(const SongElement* record, SongElement* head) {
  SongElement* n = NewElement();
  if (n == nullptr) {
    pc::DosWriteStdout("\n Out of memory.");
    return nullptr;
  }
  CopyWords(n, record);

  if (head == nullptr) {
    SongElement* h = NewElement();
    if (h == nullptr) {
      FreeElement(n);
      pc::DosWriteStdout("ERROR 9: Out of memory.");
      return nullptr;
    }
    SongHead = h;
    IndexNewList(h, nullptr, nullptr);
    SongElement* t = NewElement();
    if (t == nullptr) {
      FreeElement(n);
      pc::DosWriteStdout("\n Out of memory.");
      return nullptr;
    }
    t->page = PageLimit + 1;
    t->prev = h;
    h->next = t;
    if (SamePlace(n, h)) {
      FreeElement(n);
      IndexNewList(h, nullptr, t);
      return h;
    }
    if (SamePlace(n, t)) {
      FreeElement(n);
      IndexNewList(h, nullptr, t);
      return t;
    }
    n->prev = h;
    n->next = t;
    h->next = n;
    t->prev = n;
    IndexNewList(h, n, t);
    return n;
  }

  if (n->page <= PageLimit) {
    SongElement* p = SongFindBefore(n, head);
    if (p->next != nullptr && SamePlace(p->next, n)) {
      SongElement* same = p->next;
      CopyWords(same, n);
      FreeElement(n);
      return same;
    }
    n->next = p->next;
    n->prev = p;
    p->next = n;
    if (n->next != nullptr) n->next->prev = n;
    IndexLinked(head, p, n);
    return n;
  }

  FreeElement(n);
  return nullptr;
}

void SongClear() {
  SongElement* e = SongHead;
  while (e != nullptr) {
    SongElement* next = e->next;
    FreeElement(e);
    e = next;
  }
  SongHead = nullptr;
  ForgetIndex();
}

std::int16_t HasFollowingStaff(const SongElement* element) {
  const SongElement* q = element;
  while (q->next != nullptr && q->staff == element->staff) q = q->next;
  const bool other = q->page != element->page || q->staff != element->staff;
  return q->page <= PageLimit && other ? 1 : 0;
}

void LyricsClear() {
  for (auto& line : LyricLines) std::memcpy(line, " ", 2);
}

std::int16_t SongScratchEnsure() {
  if (SongScratch == nullptr) SongScratch = NewElement();
  return SongScratch != nullptr ? 1 : 0;
}
