// The project generator: the records are built as text, each in the form the
// pretty printer gives it, so that a generated file loads and saves to the
// same bytes.
#include "bench/document/ProjectGenerator.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace qm::bench {

namespace {

// A small linear congruential generator, fixed so output never varies.
class Sequence {
  public:
    explicit Sequence(uint32_t seed) : state_(seed) {}
    // The multiply and add wrap modulo 2^32 in uint32_t. The shift drops the low bits, which cycle
    // with short periods in such a generator. The result lies in [0, n), so n must not be zero.
    uint32_t Next(uint32_t n) {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % n;
    }

  private:
    uint32_t state_;
};

// Six entries, matching the Next(6) calls below; adding a type means changing those calls too.
const char* const kTypes[] = {"int", "double", "bool", "std::string", "long", "char*"};

// An id whose first digits change fastest, as the program's own ids do.
std::string Id(char kind, int n) {
    // Example: n = 42 gives "0000042", reversed to "2400000", then kind 'c' gives "2400000c".
    char digits[16];
    std::snprintf(digits, sizeof digits, "%07d", n);
    std::string id(digits);
    return std::string(id.rbegin(), id.rend()) + kind;
}

// Formats one record with printf rules into a stack buffer, then appends the n bytes snprintf
// reports.
void AppendF(std::string& out, const char* format, auto... args) {
    char buffer[512];
    int n = std::snprintf(buffer, sizeof buffer, format, args...);
    out.append(buffer, static_cast<size_t>(n));
}

constexpr int kColumns = 20;
constexpr int kColumnWidth = 150;
constexpr int kRowHeight = 100;

struct CRectText {
    int l, t, r, b;
};

// The bounds of the place at position p of a diagram's grid.
CRectText PlaceRect(int p) {
    // Example: p = 45 is column 5, row 2, so x = 770, y = 220 and the box is {770, 220, 870, 280}.
    // Each 100×60 box sits in a 150×100 cell.
    int x = 20 + (p % kColumns) * kColumnWidth;
    int y = 20 + (p / kColumns) * kRowHeight;
    return {x, y, x + 100, y + 60};
}

} // namespace

// At 20,000 classes this gives 20,000 places and 30,000 links.
ProjectShape OneDiagramShape(int classes) {
    ProjectShape shape;
    shape.classes = classes;
    shape.diagrams = 1;
    shape.placesPerDiagram = classes;
    shape.linksPerDiagram = classes * 3 / 2;
    return shape;
}

std::string GenerateProject(const ProjectShape& shape) {
    Sequence random(shape.seed);
    std::string out;
    out += "(Quillmark \"8.0\" project)\n";
    out += "(repository \"\" 0)\n";
    out += "(notation \"<Internal>\")\n";
    out += "(genProfile 178 \"C++\" (\"\" \"\" \"\" \"\" \"\") \"\" 0 (\"\" \"\" \"\" \"\" \"\") \n"
           "            (\"\" \"\" \"\" \"\" \"\") 0 0 150 150 50 50 80 50 80 60 0 0)\n";
    out += "(codeFiles)\n(docFiles)\n(otherFiles)\n(revFiles \"C++\")\n";
    out += "(masters";
    // Attribute and method ids are numbered c*16 + index, and their kind letters differ. Ids stay
    // distinct while a class has at most 16 of each.
    for (int c = 0; c < shape.classes; ++c) {
        out += c == 0 ? " " : "\n         ";
        AppendF(out, "(master \"%s\" 0 1 \"Class%d\" \"\" \"\" \"\" \"\" \"\" 1 (",
                Id('c', c).c_str(), c);
        for (int a = 0; a < shape.attributesPerClass; ++a) {
            AppendF(out, "%s(\"field%d\" \"%s\" \"\" \"\" \"\" \"\" 1 0 \"%s\")", a == 0 ? "" : " ",
                    a, kTypes[random.Next(6)], Id('a', c * 16 + a).c_str());
        }
        out += ") (";
        for (int m = 0; m < shape.methodsPerClass; ++m) {
            AppendF(out, "%s(\"method%d\" \"%s\" \"\" 3 0 ((\"x\" \"%s\" \"\" 1)) nil \"%s\" \"\")",
                    m == 0 ? "" : " ", m, kTypes[random.Next(6)], kTypes[random.Next(6)],
                    Id('m', c * 16 + m).c_str());
        }
        AppendF(out, ") nil nil nil %d \"\")", shape.masterTool);
    }
    out += ")\n";
    // These counters run across all diagrams. Each diagram takes the next placesPerDiagram
    // classes, so 100 diagrams of 200 places show each of 20,000 classes once.
    int nextClass = 0;
    int nextLink = 0;
    for (int d = 0; d < shape.diagrams; ++d) {
        // The height covers the grid's rows plus one: 200 places give 200/20 + 1 = 11 rows, so
        // 1,100.
        AppendF(out,
                "(customModel \"%s\" 11 3 \"Diagram%d\" \"\" \"\" 17 \"\" \"\" 1.000000 1.000000 \n"
                "             (0 0 3000 %d) (0 0 3000 %d)",
                Id('d', d).c_str(), d, kRowHeight * (shape.placesPerDiagram / kColumns + 1),
                kRowHeight * (shape.placesPerDiagram / kColumns + 1));
        // Grid position p is the index in this vector, so PlaceRect(p) finds the box of the class
        // at places[p].
        std::vector<int> places;
        for (int p = 0; p < shape.placesPerDiagram && nextClass < shape.classes; ++p) {
            int c = nextClass++;
            CRectText r = PlaceRect(p);
            AppendF(out,
                    "\n (place \"%s\" (2) \"\" (junctions) 10 \"%s\" (%d %d %d %d) "
                    "(%d %d %d %d) (%d %d %d %d) 1 0 nil \"\")",
                    Id('c', c).c_str(), Id('p', c).c_str(), r.l, r.t, r.r, r.b, r.l - 5, r.t - 5,
                    r.r + 5, r.b + 5, r.l + 3, r.t + 3, r.r - 3, r.b - 3);
            places.push_back(c);
        }
        // Links are made step by step until linksPerDiagram is reached. With 200 places and 300
        // links, step 1 gives 190 (19 per row over 10 rows), step 20 gives 110 of its 180, and
        // step 2 gives none.
        const int steps[] = {1, kColumns, 2};
        int made = 0;
        for (int step : steps) {
            for (size_t p = 0; p + step < places.size() && made < shape.linksPerDiagram; ++p) {
                // This skips pairs that would wrap into the next row; the downward step never
                // wraps.
                if (step != kColumns && (p % kColumns) + step >= static_cast<size_t>(kColumns))
                    continue;
                CRectText a = PlaceRect(static_cast<int>(p));
                CRectText b = PlaceRect(static_cast<int>(p) + step);
                // Each link runs between box centres. The +1 keeps a straight link's bounds from
                // having zero width or height: p = 0 with step 1 gives (70, 50, 221, 51).
                int x1 = (a.l + a.r) / 2, y1 = (a.t + a.b) / 2;
                int x2 = (b.l + b.r) / 2, y2 = (b.t + b.b) / 2;
                int l = std::min(x1, x2), t = std::min(y1, y2);
                int r = std::max(x1, x2) + 1, bt = std::max(y1, y2) + 1;
                // "%%%%" in the format prints as "%%" in the file.
                AppendF(out,
                        "\n (link \"%s\" \"%s\" (%d %d %d %d) 3 \"\" \"\" \"%%%%\" \"%%%%\" "
                        "\"\" \"\" \"\" 0 0 (0 0 0 0) (0 0 0 0) (0 0 0 0) 0 0 \"%s\" "
                        "(%d %d %d %d) (%d %d %d %d) (%d %d %d %d) 2 0 nil \"\")",
                        Id('p', places[p]).c_str(), Id('p', places[p + step]).c_str(), x1, y1, x2,
                        y2, Id('l', nextLink++).c_str(), l, t, r, bt, l - 5, t - 5, r + 5, bt + 5,
                        l, t, l, t);
                ++made;
            }
        }
        out += ")\n";
    }
    return out;
}

} // namespace qm::bench
