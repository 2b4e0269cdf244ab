# The interface targets every target of ours links, and the helpers the folders' lists use.

# Warnings: JUCE's recommended set (the same set for GCC when JUCE is not looked for), as
# errors with VELTRANE_WERROR. Applied per target where the target compiles only our sources,
# per source file where it also compiles JUCE's modules.
if(TARGET juce::juce_recommended_warning_flags)
    get_target_property(VELTRANE_WARNING_FLAGS juce_recommended_warning_flags INTERFACE_COMPILE_OPTIONS)
else()
    set(VELTRANE_WARNING_FLAGS
        -Wall -Wextra -Wpedantic -Wstrict-aliasing -Wuninitialized
        -Wunused-parameter -Wsign-compare -Wsign-conversion -Wunreachable-code
        -Wcast-align -Wno-implicit-fallthrough -Wno-maybe-uninitialized
        -Wno-ignored-qualifiers -Wswitch-enum
        -Wredundant-decls -Wno-strict-overflow -Wshadow
        $<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual -Wreorder -Wzero-as-null-pointer-constant>)
endif()
if(VELTRANE_WERROR)
    list(APPEND VELTRANE_WARNING_FLAGS -Werror)
    # GCC warns at every atomic fence that ThreadSanitizer does not model fences; that says
    # nothing about our code, so under TSan it stays a warning.
    if(VELTRANE_TSAN)
        list(APPEND VELTRANE_WARNING_FLAGS -Wno-error=tsan)
    endif()
endif()

add_library(veltrane_warnings INTERFACE)
target_compile_options(veltrane_warnings INTERFACE ${VELTRANE_WARNING_FLAGS})

# Sets our warnings on the given sources of a target that also compiles JUCE's module sources.
function(veltrane_warn_sources target)
    set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS "${VELTRANE_WARNING_FLAGS}")
endfunction()

if(NOT VELTRANE_ENGINE_ONLY)
    # The JUCE configuration of every JUCE target of ours: the plug-in, its tests and the hosts.
    add_library(veltrane_juce_settings INTERFACE)
    target_compile_definitions(veltrane_juce_settings INTERFACE
        JUCE_WEB_BROWSER=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1)
    target_link_libraries(veltrane_juce_settings INTERFACE juce::juce_recommended_config_flags)

    # A console app in JUCE's plug-in host configuration, with our warnings on its sources.
    function(veltrane_add_host_app target)
        juce_add_console_app(${target} PRODUCT_NAME "${target}")
        target_sources(${target} PRIVATE ${ARGN})
        veltrane_warn_sources(${target} ${ARGN})
        target_compile_definitions(${target} PRIVATE JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1 JUCE_USE_CURL=0)
        target_link_libraries(${target} PRIVATE juce::juce_audio_processors veltrane_juce_settings)
    endfunction()

    # A program built on the plug-in's shared code, in the plug-in's own JUCE configuration,
    # without compiling a second copy of the modules.
    function(veltrane_link_plugin_code target)
        target_link_libraries(${target} PRIVATE veltrane juce::pkgconfig_JUCE_IMG_LINUX_DEPS veltrane_warnings)
        target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:veltrane,INCLUDE_DIRECTORIES>)
        target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:veltrane,COMPILE_DEFINITIONS>)
    endfunction()

    # Files embedded as BinaryData: folders add theirs with
    #   set_property(GLOBAL APPEND PROPERTY VELTRANE_DATA_FILES <files>)
    function(veltrane_add_binary_data)
        get_property(files GLOBAL PROPERTY VELTRANE_DATA_FILES)
        if(files)
            juce_add_binary_data(veltrane_data NAMESPACE BinaryData SOURCES ${files})
            set_target_properties(veltrane_data PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
            # JUCE's generator depends only on the list of files: re-run it when one changes.
            set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files})
            target_link_libraries(veltrane PRIVATE veltrane_data)
            target_compile_definitions(veltrane PUBLIC VELTRANE_HAS_BINARY_DATA=1)
        endif()
    endfunction()
endif()
