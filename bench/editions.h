#pragma once

// Lists made from another: its next edition, or a list that differs from it throughout.
#include "generated_entries.h"

namespace vorn_bench {

// LIST with 300 edits spread over it, as a month of a directory's work makes them: entries
// changed (a sysop taken over), removed, added (new boards) and moved (a board that changed
// its number, sorted elsewhere), a quarter each. 0 when written, else 1 (told on stderr).
int WriteEdition(Random& random, const char* list_name, const char* edition_name);

// LIST with every other entry changed (its sysop another), the rest as they are: the
// comparison of two lists that share no run of entries.
int WriteChanged(Random& random, const char* list_name, const char* changed_name);

}  // namespace vorn_bench
