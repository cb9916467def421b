// A drawable as its class, asked of its kind first: the kind (place, link,
// junction) and tool code (message, place group) a drawable keeps answer
// most questions without a cast, so the paths that ask on every mouse move
// cast only a drawable of the right kind, and only to make sure of it
// (AsPlaceGroup is PlaceGroup.h's).
#pragma once

#include "drawables/Junction.h"
#include "drawables/Link.h"
#include "drawables/PlaceGroup.h"
#include "drawables/Tag.h"

#include <typeinfo>

namespace qm {

// p as a T, or null: when p is exactly a T (most drawables of a large
// diagram are plain places and links) the answer comes from one comparison
// of its type, where dynamic_cast walks the class tree comparing type names.
// T must have From as a plain (not virtual) base.
template <class T, class From> T* CastTo(From* p) {
    if (p != nullptr && typeid(*p) == typeid(T))
        return static_cast<T*>(p);
    return dynamic_cast<T*>(p);
}

// The drawable as a link, or null.
inline Link* AsLink(Drawable* drawable) {
    return drawable != nullptr && drawable->IsLink() ? CastTo<Link>(drawable) : nullptr;
}

// The drawable as a place (a place group, swimlane or scenario place too), or null.
inline Place* AsPlace(Drawable* drawable) {
    return drawable != nullptr && drawable->IsPlace() ? CastTo<Place>(drawable) : nullptr;
}
inline const Place* AsPlace(const Drawable* drawable) {
    return drawable != nullptr && drawable->IsPlace() ? CastTo<const Place>(drawable) : nullptr;
}

// The drawable as a junction, or null.
inline Junction* AsJunction(Drawable* drawable) {
    return drawable != nullptr && drawable->IsJunction() ? dynamic_cast<Junction*>(drawable)
                                                         : nullptr;
}
inline const Junction* AsJunction(const Drawable* drawable) {
    return drawable != nullptr && drawable->IsJunction() ? dynamic_cast<const Junction*>(drawable)
                                                         : nullptr;
}

// The drawable as a message floater, or null.
inline Floater* AsFloater(Drawable* drawable) {
    return drawable != nullptr && drawable->IsFloater() ? dynamic_cast<Floater*>(drawable)
                                                        : nullptr;
}

// The drawable as a note (a tag that is no message floater), or null.
inline Tag* AsNote(Drawable* drawable) {
    return drawable != nullptr && drawable->IsTag() && !drawable->IsFloater()
               ? dynamic_cast<Tag*>(drawable)
               : nullptr;
}

// True when object is exactly a place or a link (no class derived from
// either), most of what a change of a large diagram names: a drawable, and
// no master, model or other kind of object.
inline bool IsPlainPlaceOrLink(const ModelObject* object) {
    if (object == nullptr)
        return false;
    const std::type_info& type = typeid(*object);
    return type == typeid(Place) || type == typeid(Link);
}

// The object as a drawable, or null: a plain place or link is told by one
// comparison of its type.
inline Drawable* AsDrawable(ModelObject* object) {
    if (IsPlainPlaceOrLink(object))
        return static_cast<Drawable*>(object);
    return dynamic_cast<Drawable*>(object);
}
inline const Drawable* AsDrawable(const ModelObject* object) {
    return AsDrawable(const_cast<ModelObject*>(object));
}

// Writes the record of an exact place or link (see IsPlainPlaceOrLink)
// straight to out, as printflat prints what its Persist builds, and returns
// true; writes nothing and returns false for any other drawable, whose
// record is made in cells.
inline bool WritePlainRecord(Drawable* drawable, kest::FlatWriter& out) {
    if (drawable == nullptr)
        return false;
    const std::type_info& type = typeid(*drawable);
    if (type == typeid(Place)) {
        static_cast<Place*>(drawable)->WriteRecord(out);
        return true;
    }
    if (type == typeid(Link)) {
        static_cast<Link*>(drawable)->WriteRecord(out);
        return true;
    }
    return false;
}

} // namespace qm
