#pragma once

// UTF-8 as every shown text is stored. Decoding follows the Unicode reference decoder: the lead
// byte alone gives the sequence length and nothing is validated, but it never reads past the
// text's terminator.

// Decodes the character at the position and moves the position past it. At the terminator it
// returns 0 and stays; a sequence cut short by the terminator gives U+FFFD and stops there.
unsigned utf8Decode(const char* text, int& position);

// The number of characters of a terminated text.
int utf8Length(const char* text);
