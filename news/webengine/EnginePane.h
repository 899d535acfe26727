#pragma once

#include "news/WebPane.h"

#include <memory>

namespace brisquel {

/// The web pane on Qt WebEngine, with every guard of WebPane.h.
std::unique_ptr<WebPane> createEnginePane(const WebPaneHooks &hooks, QWidget *parent = nullptr);

} // namespace brisquel
