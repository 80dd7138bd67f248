// adapter: DebugLog
