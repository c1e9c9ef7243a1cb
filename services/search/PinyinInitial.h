#pragma once

namespace search {

// The pinyin initial of one UTF-16 unit, as the contacts list groups names:
// for U+4E00..U+9FA5 the lower-case first letter of the character's first
// Mandarin reading (else of its Hanyu Pinyin or XHC1983 reading; '#' for the
// few with none of them); for any other unit its low 8 bits, so ASCII comes
// back unchanged.
char hanziPinyinInitial(char16_t unit);

}  // namespace search
