# Embedded resources (factory presets, images, fonts) for the shared code target.
#
# JUCE's binary-data generator names each resource after its file and keeps the order
# of SOURCES; the order below is the index order the preset code and the tests rely on,
# so new resources go at the end.

set(KORVA_RESOURCES_DIR "${CMAKE_CURRENT_LIST_DIR}/../resources")
cmake_path(NORMAL_PATH KORVA_RESOURCES_DIR)

set(KORVA_FONT_FILES
    JostBlack.ttf
    MontserratBold.ttf
    MontserratLight.ttf
    MontserratMedium.ttf)

set(KORVA_RESOURCE_FILES
    "presets/Classic OD.zov"
    "presets/Grind-y Bass.zov"
    "presets/Heat.zov"
    "presets/Kick Attack.zov"
    "presets/Old Radio FX.zov"
    "presets/Vintage Overheads.zov"
    "presets/Default.zov"
    "presets/Midnight Sauce.zov"
    "presets/Velvet Grind.zov"
    "presets/Solo Sizzler.zov"
    "images/ZBT_PEDALS_OD_LED.png"
    "fonts/JostBlack.ttf"
    "images/TBV_PEDALS_OD_KNOB.png"
    "images/TBV_PEDALS_OD_SWITCH.png"
    "images/TBV_PEDALS_OD_TOGGLE.png"
    "fonts/MontserratBold.ttf"
    "fonts/MontserratLight.ttf"
    "fonts/MontserratMedium.ttf"
    "images/PEDALS_BG.png"
    "images/PEDALS_WHITE_KNOB.png")

function(korva_add_resources target)
    # The fonts are not in the repository: the set-up step fetches them.
    set(missing_fonts)
    foreach(font IN LISTS KORVA_FONT_FILES)
        if(NOT EXISTS "${KORVA_RESOURCES_DIR}/fonts/${font}")
            list(APPEND missing_fonts "${font}")
        endif()
    endforeach()
    if(missing_fonts)
        list(JOIN missing_fonts ", " missing_text)
        message(FATAL_ERROR
            "The embedded fonts are missing from ${KORVA_RESOURCES_DIR}/fonts: ${missing_text}.\n"
            "Run scripts/setup.sh (or scripts/fetch-fonts.sh) once to fetch them, then configure again.")
    endif()

    set(sources)
    foreach(file IN LISTS KORVA_RESOURCE_FILES)
        set(path "${KORVA_RESOURCES_DIR}/${file}")
        if(NOT EXISTS "${path}")
            message(FATAL_ERROR "Embedded resource missing: ${path}")
        endif()
        list(APPEND sources "${path}")
    endforeach()

    juce_add_binary_data(${target}BinaryData
        HEADER_NAME BinaryData.h
        NAMESPACE BinaryData
        SOURCES ${sources})

    # JUCE's generator step depends only on its list of files: configure again whenever a
    # resource changes so that edited presets, images or fonts are embedded anew.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})

    target_link_libraries(${target} PUBLIC ${target}BinaryData)
endfunction()
