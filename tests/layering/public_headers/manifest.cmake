# Two layers for the public header check to refuse: probe_high links
# probe_low privately, yet its public header includes one of probe_low's.
list(APPEND LAYERS probe_low probe_high)
set(probe_low_FARM "low")
set(probe_low_HEADERS "low/thing.h")
set(probe_low_PUBLIC "")
set(probe_high_FARM "high")
set(probe_high_HEADERS "high/api.h")
set(probe_high_PUBLIC "")
