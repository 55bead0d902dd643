/*
 * Strings pieces of markup together into a page, picking each from a fixed table with a linear
 * congruential generator. The seed first sets the number of pieces and then serves as the
 * generator's state, so a seed named by a failing test is enough to rebuild its page. Adding,
 * removing or moving a piece changes the pages that existing seeds stand for.
 */
#include "GeneratedMarkup.h"

#include <vector>

std::string GeneratedMarkup(std::uint32_t seed) {
    using namespace std::string_literals;
    // The s suffix keeps the NUL in the pieces that hold one; a plain literal would be cut short
    // there. The 520 characters overflow a token's 512 alone, the 300 only together with more
    // text.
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
    // Zero to 39 pieces; a seed divisible by 40 gives an empty page.
    const int count = static_cast<int>(seed % 40);
    for (int i = 0; i < count; ++i) {
        // The generator relies on unsigned arithmetic wrapping around at 32 bits.
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so eight are dropped. Seed
        // 1 draws one piece: the state becomes 1015568748, shifted 3967065, which modulo the 45
        // pieces is 0, "word".
        page += Pieces[(seed >> 8) % Pieces.size()];
    }
    return page;
}
