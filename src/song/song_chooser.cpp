#include "song/song_chooser.h"

#include <cctype>
#include <cstring>

#include "display/menu_pointer.h"
#include "display/song_screen.h"
#include "pc/services/conio.h"
#include "pc/services/dos.h"
#include "pc/services/dos_search.h"
#include "pc/services/key_codes.h"
#include "song/name_list.h"
#include "song/song_file.h"
#include "song/song_model.h"
#include "song/song_play.h"

namespace {

constexpr std::int16_t kPointerX = 85;
constexpr std::int16_t kDirectoryLineY = 70;
constexpr std::int16_t kFirstLineY = 105;  // pointer y of name line 0
constexpr std::int16_t kLastLineY = 380;   // pointer y of name line 11
constexpr std::int16_t kLinePitch = 25;
constexpr int kWindowLines = 12;
constexpr std::size_t kDirectoryTextLimit = 34;

// One opening of the dialog.
struct Chooser {
  std::int16_t mode = kChooserOpen;
  bool have_files = false;
  NameEntry* top_entry = nullptr;
  std::int16_t pointer_y = kDirectoryLineY;
  // Line of the last name drawn, -1 when the window is empty; it limits how far Down goes.
  int last_line = -1;
  std::int16_t result = 0;
  NameEntry scratch;
};

void TogglePointer(std::int16_t y) { ScreenTogglePointer(kPointerX, y); }

void SetPointerY(Chooser& d, std::int16_t y) {
  d.pointer_y = y;
  MenuPointerY = y;
}

void MovePointer(Chooser& d, std::int16_t y) {
  // Toggling removes a pointer that is shown and draws one that is not, so the first call needs
  // the old y and the second the new.
  TogglePointer(d.pointer_y);
  SetPointerY(d, y);
  TogglePointer(d.pointer_y);
}

void ClearDirectoryArea() { ScreenClear(87, 50, 408, 85); }
void ClearNameArea() { ScreenClear(87, 92, 408, 388); }

bool IsFileEntry(const NameEntry* e) { return e != nullptr && e != NameHead && e != NameTail; }

bool IsTicked(const NameEntry* e) { return e->tag[0] == 'X' && e->tag[1] == '\0'; }

NameEntry* FirstFile() { return NameHead == nullptr ? nullptr : NameHead->next; }

// Forward by up to count entries, never past the last file entry.
NameEntry* Forward(NameEntry* e, int count) {
  for (int i = 0; i < count && IsFileEntry(e->next); ++i) e = e->next;
  return e;
}

// Back by up to count entries, never before the first file entry.
NameEntry* Back(NameEntry* e, int count) {
  for (int i = 0; i < count && IsFileEntry(e->prev); ++i) e = e->prev;
  return e;
}

NameEntry* EntryAtPointer(const Chooser& d) {
  // Lines start at 105 with a pitch of 25: y 105 gives 15 / 25 = 0, 130 gives 1 and 380 gives 11.
  // Callers check have_files first, since top_entry is null without files.
  return Forward(d.top_entry, (d.pointer_y - 90) / 25);
}

bool Scan(Chooser& d) {
  std::strcpy(d.scratch.tag, " ");
  pc::DosFindData find;
  bool any = false;
  for (int found = pc::DosFindFirst("*.kv1", pc::kDosAttrNormal, &find); found == 0;
       found = pc::DosFindNext(&find)) {
    std::strcpy(d.scratch.name, find.name);
    // The first insert finds NameHead null and creates the list; a list left over from another
    // directory would be added to.
    NameListInsert(&d.scratch, NameHead);
    any = true;
  }
  return any;
}

void DrawCurrentDirectory() {
  char directory[33];
  if (pc::DosGetCurrentDirectory(directory, sizeof directory) != nullptr) {
    ScreenText(100, 60, directory);
  }
}

void DrawWindow(Chooser& d) {
  const NameEntry* above = nullptr;
  NameEntry* e = d.top_entry;
  d.last_line = -1;
  for (int i = 0; i < kWindowLines && IsFileEntry(e); ++i) {
    // Forward returns the same entry once the last file is reached, so a repeat means the list has
    // ended and last_line keeps its value.
    if (e != above) {
      const float y = static_cast<float>(93 + kLinePitch * i);
      ScreenText(100, y, e->name);
      if (IsTicked(e)) ScreenText(340, y, "X");
      d.last_line = i;
    }
    above = e;
    e = Forward(e, 1);
  }
}

std::int16_t StartLine(const Chooser& d) { return d.have_files ? kFirstLineY : kDirectoryLineY; }

// Scans the current directory and draws the whole dialog with its pointer.
void OpenDirectory(Chooser& d) {
  d.have_files = Scan(d);
  ScreenClear(80, 40, 415, 395);
  ScreenFrame(85, 45, 410, 390);
  ScreenLine(85, 90, 410, 90);
  char directory[33];
  if (pc::DosGetCurrentDirectory(directory, sizeof directory) != nullptr) {
    ScreenTextLeftToRight();
    ScreenText(100, 60, directory);
  }
  d.last_line = -1;
  if (d.have_files) {
    d.top_entry = FirstFile();
    DrawWindow(d);
  } else {
    d.top_entry = nullptr;
    ScreenText(100, 93, "No files are available in this directory.");
  }
  SetPointerY(d, StartLine(d));
  TogglePointer(d.pointer_y);
}

int ReadKey() {
  const int c = pc::ConsoleReadKey();
  // An extended key is read whole; it takes no part in editing.
  if (c == 0) pc::ConsoleReadKey();
  return c;
}

// Typing on the directory line; true when the directory changed (the dialog
// is then opened anew on it).
bool EditDirectory(Chooser& d, int c) {
  const int saved_drive = pc::DosGetDrive();
  char saved_directory[79] = {};
  pc::DosGetCurrentDirectory(saved_directory, sizeof saved_directory);
  ClearDirectoryArea();
  char text[kDirectoryTextLimit + 1] = {};
  std::size_t length = 0;
  // Enter, Escape and the 34th character all end typing, and the text so far goes on to the steps
  // below.
  while (c != pc::kKeyEscape && c != pc::kKeyEnter && length < kDirectoryTextLimit) {
    // This range takes in digits, letters, the colon and the backslash; a dot, hyphen or space is
    // passed over.
    if (c >= '0' && c <= 'z') {
      text[length++] = static_cast<char>(c);
      ClearDirectoryArea();
      ScreenText(100, 60, text);
    } else if (c == pc::kKeyBackspace) {
      ClearDirectoryArea();
      if (length > 0) text[--length] = '\0';
      ScreenText(100, 60, text);
    }
    c = ReadKey();
  }

  int colon = -1;
  for (int i = 0; i < 6 && text[i] != '\0'; ++i) {
    if (text[i] == ':') colon = i;
  }
  // Above 0 there is a character in front of the colon: "b:" gives colon 1 and 'B' - 'A' + 1 =
  // drive 2.
  if (colon > 0) {
    const int letter = std::toupper(static_cast<unsigned char>(text[colon - 1]));
    SelectDrive(static_cast<std::int16_t>(letter - 'A' + 1));
  }

  if (pc::DosChangeDirectory(text) == 0) {
    ClearDirectoryArea();
    ScreenTextLeftToRight();
    // d.top_entry points into the list freed here, so the caller must open the directory anew
    // before using it.
    NameListFree(NameHead);
    return true;
  }
  ClearDirectoryArea();
  ScreenTextLeftToRight();
  ScreenText(100, 60, "Can't find that directory");
  ReadKey();
  ClearDirectoryArea();
  pc::DosSetDrive(saved_drive);
  pc::DosChangeDirectory(saved_directory);
  DrawCurrentDirectory();
  DrawWindow(d);
  // The cleared directory area took the pointer with it when it stood there.
  SetPointerY(d, StartLine(d));
  TogglePointer(d.pointer_y);
  return false;
}

void Open(Chooser& d) {
  SongLoad(EntryAtPointer(d)->name, kSongLoadOpen);
  // Tells only that the file could be opened; one that is no song file also gives result 1.
  if (SongFileOpened) {
    CurrentPage = 1;
    d.result = 1;
  }
}

// The next ticked entry after e, going on from the first entry after the last.
NameEntry* NextTicked(NameEntry* e) {
  NameEntry* n = e;
  // Stepping before testing lets the search come round to e itself, so a single ticked song
  // repeats, and n != e ends the round.
  do {
    n = IsFileEntry(n->next) ? n->next : FirstFile();
  } while (n != e && !IsTicked(n));
  return n;
}

void PlayMany(Chooser& d) {
  NameEntry* e = FirstFile();
  while (IsFileEntry(e) && !IsTicked(e)) e = e->next;
  if (!IsFileEntry(e)) return;
  for (;;) {
    const std::int16_t loaded = SongLoad(e->name, kSongLoadPlayMany);
    // A key pressed in the pause after a song is still waiting here, after the next load has been
    // tried. It ends the run unread, with result 0.
    if (pc::ConsoleKeyWaiting()) {
      CurrentPage = 1;
      return;
    }
    if (loaded) {
      int k = 0;
      k = SongPlay();
      if (k == pc::kKeyEscape) {
        d.result = 1;
        return;
      }
    }
    e = NextTicked(e);
  }
}

void ToggleTick(Chooser& d) {
  NameEntry* entry = EntryAtPointer(d);
  if (IsTicked(entry)) {
    std::strcpy(entry->tag, " ");
    ScreenClear(330, static_cast<float>(d.pointer_y - 12), 350,
                static_cast<float>(d.pointer_y + 5));
  } else {
    std::strcpy(entry->tag, "X");
    ScreenText(340, static_cast<float>(d.pointer_y - 15), "X");
  }
}

void ScrollTo(Chooser& d, NameEntry* top) {
  TogglePointer(d.pointer_y);
  ClearNameArea();
  d.top_entry = top;
  DrawWindow(d);
  SetPointerY(d, kFirstLineY);
  TogglePointer(d.pointer_y);
}

// Runs the key loop until the dialog is left.
void KeyLoop(Chooser& d) {
  for (;;) {
    const int c = pc::ConsoleReadKey();
    // Extended keys arrive as 0 and then a scan code. e stays 0 for ordinary keys, so a letter
    // with the same code as an arrow is not taken for one.
    const int e = c == 0 ? pc::ConsoleReadKey() : 0;
    if (c == pc::kKeyEscape) {
      d.result = 1;
      return;
    }
    if (c == pc::kKeyTab) {
      MovePointer(d, d.pointer_y >= kFirstLineY ? kDirectoryLineY : kFirstLineY);
    } else if (c == pc::kKeySpace && d.mode == kChooserPlayMany && d.pointer_y >= kFirstLineY &&
               d.have_files) {
      ToggleTick(d);
    } else if (e == pc::kScanUp) {
      if (d.pointer_y > kFirstLineY) {
        MovePointer(d, static_cast<std::int16_t>(d.pointer_y - kLinePitch));
      } else if (d.pointer_y == kFirstLineY && d.have_files && d.top_entry != FirstFile()) {
        ScrollTo(d, Back(d.top_entry, kWindowLines));
      }
    } else if (e == pc::kScanDown) {
      if (d.pointer_y >= kLastLineY && d.have_files) {
        ScrollTo(d, Forward(d.top_entry, kWindowLines));
      } else if (d.pointer_y < 90 + kLinePitch * d.last_line) {
        MovePointer(d, static_cast<std::int16_t>(d.pointer_y + kLinePitch));
      }
    } else if (c >= '0' && c <= 'z' && d.pointer_y < kFirstLineY) {
      if (EditDirectory(d, c)) OpenDirectory(d);
    } else if (c == pc::kKeyEnter && d.pointer_y >= kFirstLineY && d.have_files) {
      if (d.mode == kChooserOpen) {
        Open(d);
      } else {
        PlayMany(d);
      }
      return;
    }
  }
}

}  // namespace

void SelectDrive(std::int16_t drive) {
  const int previous = pc::DosGetDrive();
  if (pc::DosSetDrive(drive) != 0) pc::DosSetDrive(previous);
}

std::int16_t SongChooser(std::int16_t mode) {
  const float saved_x = MenuPointerX;
  const float saved_y = MenuPointerY;
  SongScratchEnsure();
  Chooser d;
  d.mode = mode;
  MenuPointerX = kPointerX;
  OpenDirectory(d);
  KeyLoop(d);
  MenuPointerX = saved_x;
  MenuPointerY = saved_y;
  ScreenShowPage(1);
  // Every way out of KeyLoop comes through here, so the next opening starts with NameHead null.
  NameListFree(NameHead);
  return d.result;
}
