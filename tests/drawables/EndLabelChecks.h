// What a reader asks of the end labels of a diagram: each label next to its
// end (its nearest point within 30 units of the end point), on no other
// label and on no link's name. Shared by the tests that lay diagrams out by
// hand and by reverse engineering.
#pragma once

#include "drawables/DrawableModel.h"
#include "drawables/Link.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace qm::test {

// The distance from p to the nearest point of r.
inline double DistanceToRect(const CPoint& p, const CRect& r) {
    const double dx = std::max({double(r.left) - p.x, 0.0, double(p.x) - r.right});
    const double dy = std::max({double(r.top) - p.y, 0.0, double(p.y) - r.bottom});
    return std::sqrt(dx * dx + dy * dy);
}

// Every fault of the end labels of the links of list, one line each; the
// count of labels looked at in labels.
inline std::vector<std::string> EndLabelFaults(const DrawableList& list, int& labels) {
    struct Box {
        CRect rect;
        const Link* link;
        const char* what;
    };
    std::vector<Box> ends, names;
    std::vector<std::string> faults;
    labels = 0;
    for (const auto& drawable : list) {
        const auto* link = drawable->IsLink() ? dynamic_cast<const Link*>(drawable.get()) : nullptr;
        if (link == nullptr || link->VertexCount() < 2)
            continue;
        if (const CRect name = link->ShownNameRect(); !name.IsRectEmpty())
            names.push_back({name, link, "name"});
        for (int side = 0; side < 2; ++side) {
            const CRect& r = side == 0 ? link->sourceLabelRect : link->targetLabelRect;
            if (r.IsRectEmpty())
                continue;
            ++labels;
            const CPoint end = side == 0 ? link->Vertices().front() : link->Vertices().back();
            const char* what = side == 0 ? "source label" : "target label";
            ends.push_back({r, link, what});
            if (const double d = DistanceToRect(end, r); d > 30) {
                std::ostringstream out;
                out << link->name << "'s " << what << " stands " << d << " from its end (" << end.x
                    << "," << end.y << ")";
                faults.push_back(out.str());
            }
        }
    }
    const auto overlap = [&](const Box& a, const Box& b) {
        CRect common;
        if (!common.IntersectRect(a.rect, b.rect))
            return;
        std::ostringstream out;
        out << a.link->name << "'s " << a.what << " (" << a.rect.left << "," << a.rect.top
            << ") lies on " << b.link->name << "'s " << b.what << " (" << b.rect.left << ","
            << b.rect.top << ")";
        faults.push_back(out.str());
    };
    for (size_t i = 0; i < ends.size(); ++i) {
        for (size_t j = i + 1; j < ends.size(); ++j)
            overlap(ends[i], ends[j]);
        for (const Box& name : names)
            overlap(ends[i], name);
    }
    return faults;
}

} // namespace qm::test
