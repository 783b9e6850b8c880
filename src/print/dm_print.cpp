#include "print/dm_print.h"

#include <array>

#include "display/gfx_surface.h"
#include "display/page_render.h"
#include "pc/services/conio.h"
#include "pc/services/key_codes.h"
#include "print/printer_init.h"
#include "print/screen_bands.h"
#include "song/song_model.h"

namespace {

// Top half of a sheet: line spacing 214/216 inch and two line feeds, about
// two inches of top margin.
constexpr std::array<std::uint8_t, 7> kOddPageStart = {0x1B, 0x33, 0xD6, 0x0D, 0x0A, 0x0D, 0x0A};
// Bottom half: line spacing 44/216 inch and one line feed below the odd page.
constexpr std::array<std::uint8_t, 5> kEvenPageStart = {0x1B, 0x33, 0x2C, 0x0D, 0x0A};
constexpr std::uint8_t kFormFeed = 0x0C;

template <std::size_t N>
void Send(const std::array<std::uint8_t, N>& bytes) {
  PrinterSend(bytes.data(), static_cast<int>(N));
}

}  // namespace

std::int16_t PageHasNotes(std::int16_t page) {
  if (SongHead == nullptr || SongScratchEnsure() == 0) return 0;
  SongScratch->page = page;
  SongScratch->staff = 1;
  SongScratch->x = 0;
  // The tail sentinel stands on page 26, so the walk always ends.
  const SongElement* e = SongFindBefore(SongScratch, SongHead);
  while (e->page < page && e->next != nullptr) e = e->next;
  return e->page == page ? 1 : 0;
}

void DmPrint() {
  if (PrinterInit() != 0) return;
  CurrentPage = 0;
  while (pc::ConsoleKeyWaiting()) pc::ConsoleReadKey();

  while (CurrentPage < PageLimit) {
    ++CurrentPage;
    if (PageHasNotes(CurrentPage) == 0) break;
    const std::int16_t first_band = CurrentPage == 1 ? kFirstBandOfPageOne : kFirstBandOfLaterPages;
    GfxClearScreen(kGfxClearScreen);
    ShowPage(CurrentPage);
    if (CurrentPage % 2 == 1) {
      Send(kOddPageStart);
      if (PrintScreenBands(first_band, kEndBand) == pc::kKeyEscape) break;
    } else {
      Send(kEvenPageStart);
      if (PrintScreenBands(first_band, kEndBand) == pc::kKeyEscape) break;
      PrinterSend(&kFormFeed, 1);
    }
  }
  PrinterSend(&kFormFeed, 1);
}
