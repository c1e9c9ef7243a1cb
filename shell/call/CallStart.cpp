#include "shell/call/CallStart.h"

#include "services/db/BrevinDAO.h"
#include "shell/call/CallNumberCheck.h"
#include "shell/call/CallPresenter.h"
#include "shell/call/PadDisplay.h"

CallStart::CallStart(Uses uses) : uses_(std::move(uses)) {}

void CallStart::start(const QString& number, const QString& name, CallType type) const {
    const auto checked = CallNumberCheck::check(number);
    if (checked.verdict == CallNumberCheck::Verdict::Ignored) return;
    // Nothing that cannot be dialled is recorded or handed on.
    if (checked.verdict == CallNumberCheck::Verdict::Invalid) {
        uses_.presenter.toast(QStringLiteral("号码无效,请重新输入"));
        return;
    }
    uses_.history.insertCallRecrod(checked.cleaned, name);
    if (uses_.openScreen) uses_.openScreen(checked.cleaned, name, type);
    if (PadDisplay* pad = uses_.pad ? uses_.pad() : nullptr) pad->setNewTitle(QString(""));
}
