@echo off
rem Builds ZORVANE and the simulated player with CMake and a MinGW compiler
rem (MSYS2 mingw32 on PATH), then starts the player and ZORVANE.
rem Arguments go to zorvane.exe, for example /3 /c /h.
setlocal
set "ROOT=%~dp0.."
set "BUILD=%ROOT%\build\win32"
set "PACKAGES=mingw-w64-i686-toolchain mingw-w64-i686-cmake mingw-w64-i686-zlib"
if exist "%BUILD%\zorvane.exe" goto start
rem Say what is missing before CMake stops at it.
set "MISSING="
for %%i in (cmake.exe) do if "%%~$PATH:i"=="" set "MISSING=%MISSING% CMake"
for %%i in (mingw32-make.exe) do if "%%~$PATH:i"=="" set "MISSING=%MISSING% mingw32-make"
set "GXX="
for %%i in (g++.exe) do set "GXX=%%~dp$PATH:i"
if not defined GXX (
  set "MISSING=%MISSING% g++"
) else (
  if not exist "%GXX%..\include\zlib.h" set "MISSING=%MISSING% zlib"
)
if defined MISSING (
  echo Missing to build ZORVANE:%MISSING%
  echo With MSYS2, install them in its shell: pacman -S %PACKAGES%
  echo and put its mingw32\bin folder, for example C:\msys64\mingw32\bin, on PATH.
  exit /b 1
)
cmake -S "%ROOT%" -B "%BUILD%" -G "MinGW Makefiles" -DCMAKE_BUILD_TYPE=Release || exit /b 1
cmake --build "%BUILD%" || exit /b 1
:start
set "READY=%TEMP%\keltra-sim-ready.txt"
if exist "%READY%" del "%READY%"
start "" "%BUILD%\keltra-sim.exe" --sound --ready-file "%READY%"
set /a TRIES=0
:wait
if exist "%READY%" goto run
set /a TRIES+=1
if %TRIES% geq 30 (
  echo The simulated player did not start.
  exit /b 1
)
timeout /t 1 /nobreak >nul
goto wait
:run
start "" "%BUILD%\zorvane.exe" %*
