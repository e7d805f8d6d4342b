// The GUI application every printing test binary without windows needs.
#include "tests/printing/PrintingFixtures.h"

[[maybe_unused]] testing::Environment* const guiApplication = testing::AddGlobalTestEnvironment(new fixture::ApplicationEnvironment<QGuiApplication>);
