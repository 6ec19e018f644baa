/*
 * Bridges GDI handles to Qt: a font handle becomes a QFont, and a callback gets a painter already
 * prepared from a device context.
 */
#include "platform/win/gdi/GdiQt.h"

#include "platform/win/gdi/DeviceContext.h"
#include "platform/win/gdi/FontEngine.h"
#include "platform/win/gdi/GdiObject.h"

namespace platform::gdi {

QFont QtFont(HFONT hfont) {
    std::shared_ptr<FontObject> font = Lookup<FontObject>(hfont);
    if (!font)
        font = StockFont(DEFAULT_GUI_FONT);
    return font->Engine().QtFont();
}

bool PaintWithQt(HDC hdc, const std::function<void(QPainter&)>& paint) {
    std::shared_ptr<DeviceContext> dc = FindDc(hdc);
    if (!dc)
        return false;
    DcPainter p(*dc);
    if (!p.Active())
        return false;
    p->setPen(QColor::fromRgb(dc->Color(dc->s.textColor)));
    p->setFont(dc->Font().QtFont());
    // The painter ends with this scope, so the callback must not keep the reference.
    paint(*p);
    return true;
}

} // namespace platform::gdi
