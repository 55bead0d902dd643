/*
 * Builds test pages by stringing together fixed pieces picked by a small pseudo-random generator.
 * The seed sets both the number of pieces and the generator's start, and nothing else feeds in, so
 * a failing page can be rebuilt from its seed. The layout variant draws from its own list and
 * calls the plain generator for the rest, so both kinds of markup meet in one page.
 */
#include "GeneratedMarkup.h"

#include <vector>

std::string GeneratedMarkup(std::uint32_t seed) {
    using namespace std::string_literals;
    // Pieces join up without separators, so new cases arise where they meet: "<" before "word"
    // opens a tag, and "<" before "<P>" gives "<<P>". The pieces with a NUL need the s suffix, as
    // a plain literal would end at the NUL. Adding or moving a piece changes the page that a seed
    // gives.
    static const std::vector<std::string> Pieces = {"word",
                                                    "other",
                                                    " ",
                                                    "\n",
                                                    "\t",
                                                    "  ",
                                                    "<P>",
                                                    "</P>",
                                                    "<B>",
                                                    "</B>",
                                                    "<I>",
                                                    "</I>",
                                                    "<H1>",
                                                    "</H1>",
                                                    "<H2>",
                                                    "</H2>",
                                                    "<H3>",
                                                    "</H3>",
                                                    "<H4>",
                                                    "</H4>",
                                                    "<A href=x>",
                                                    "</A>",
                                                    "<A>",
                                                    "<FONT>",
                                                    "</X>",
                                                    "<",
                                                    "< ",
                                                    ">",
                                                    "x<>y",
                                                    "\0"s,
                                                    "caf\xE9",
                                                    "a,",
                                                    "\r\n",
                                                    "<P >",
                                                    "</a>",
                                                    "<p>",
                                                    "<<",
                                                    "<\0>"s,
                                                    "\xFF",
                                                    " \n \t ",
                                                    "/",
                                                    "<h6>",
                                                    "</",
                                                    std::string(300, 'y'),
                                                    std::string(520, 'z')};
    std::string page;
    // Read before the seed is stepped, and from 0 to 39: seeds 0, 40 and 80 give an empty page.
    const int count = static_cast<int>(seed % 40);
    for (int i = 0; i < count; ++i) {
        // Unsigned arithmetic wraps at 32 bits by definition. The index skips the lowest 8 bits,
        // which repeat after short cycles in such a generator. Seed 1 steps to 1015568748; shifted
        // that is 3967065, a multiple of the 45 pieces, so the page is "word".
        seed = seed * 1664525u + 1013904223u;
        page += Pieces[(seed >> 8) % Pieces.size()];
    }
    return page;
}

std::string GeneratedLayoutMarkup(std::uint32_t seed) {
    // The tags without ">" swallow what follows up to the next ">", or stay cut off if none comes.
    static const std::vector<std::string> Pieces = {
        "<BR>",      "<br>",         "</BR>",        "<PRE>",
        "<PRE lt>",  "</PRE>",       "<CODE lt>",    "<code>",
        "</CODE>",   "<SUP>",        "</sup>",       "<UL>",
        "</UL>",     "<OL>",         "</ol>",        "<LI>",
        "</LI>",     "<TABLE>",      "</TABLE>",     "<TR>",
        "</TR>",     "<TD>",         "</TD>",        "<TH>",
        "</TH>",     "<TARGET n1>",  "<TARGET a b>", "<target>",
        "</TARGET>", "<<br>",        "< br>",        "<BR",
        "<TD",       "\xE2\x80\xB9", "\xC2\xA0",     "<A href=page2#n1>"};
    std::string page;
    const int count = static_cast<int>(seed % 40);
    std::uint32_t state = seed;
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        // One bit chooses the list and higher bits the piece. For plain markup, a multiple of 40
        // plus 1 to 3 is passed as the seed, so its remainder sets the piece count: 100 becomes 80
        // + 1 + 1 = 82, which gives 2 pieces.
        if ((state >> 4) % 2 == 0)
            page += Pieces[(state >> 8) % Pieces.size()];
        else
            page += GeneratedMarkup((state >> 8) / 40 * 40 + (state >> 8) % 3 + 1); // 1-3 pieces
    }
    return page;
}
