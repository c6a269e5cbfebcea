# Embedded resources (factory presets, images, fonts) for the shared code target.
function(korva_add_resources target)
endfunction()
