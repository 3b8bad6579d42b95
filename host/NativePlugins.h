// The native plug-ins the host links and registers, in their fixed order.
#pragma once

class Engine;

void registerNativePlugins(Engine *engine);
