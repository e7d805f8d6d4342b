// What the image pool needs of the layout on the page. The layout preview window fills it in
// when it exists; until then the pool works alone (no current area, nothing used in a layout,
// "&Auswählen" and "Als &Hintergrund" hidden).
#pragma once

#include <QPoint>

#include <vector>

#include "model/LQImage.h"
#include "model/LQTmpl.h"

// The pool's own drag: the marked pictures on their way to the layout. The data carries the
// number of pictures; the receiver takes them from the pool that started it (its
// DraggedImages(), which the layout preview reaches through its MarkedImages link).
inline constexpr char kPoolImagesMime[] = "application/x-lumquil-pool-images";

class TPoolLayoutLink {
public:
    virtual ~TPoolLayoutLink() = default;

    // The layout view holds a layout.
    virtual bool HasLayout() const = 0;
    // The layout view's current area (the focused one), or null.
    virtual const TLQTemplateArea* CurrentArea() const = 0;
    // Every area of the layout that can hold an image, the background included (its
    // IsBackground() tells), in the layout's order.
    virtual std::vector<TLQTemplateArea*> ImageHolders() = 0;
    // The holder drops its image and is repainted.
    virtual void ReleaseImage(TLQTemplateArea& holder) = 0;
    // "&Auswählen" of the pool's image menu and the double click: the layout step's choice for
    // the image (fill the next area, the cut menu at `where` (global), or assign).
    virtual void AssignImage(TLQImageRef image, QPoint where) = 0;
    // "Als &Hintergrund": the image as the page's background, stretched or tiled.
    virtual void SetBackground(TLQImageRef image, bool tiled) = 0;
};
