@echo off
rem Starts the simulated KELTRA player beside this file and then ZORVANE from
rem the folder above, so the display can be seen without the real player, and
rem its song heard (--sound; the player stays silent without a sound device). The
rem player stays minimised; close it by its taskbar button. Run again while it
rem plays, this starts ZORVANE against it at once; while another player runs,
rem the simulated one says so and ZORVANE shows that player.
rem Arguments go to zorvane.exe, for example: try-it.cmd /4 /h
setlocal
set "HERE=%~dp0"
set "PROBLEM="
if not exist "%HERE%keltra-sim.exe" set "PROBLEM=keltra-sim.exe is missing beside try-it.cmd. Unzip the whole zip again."
if not exist "%HERE%..\zorvane.exe" set "PROBLEM=zorvane.exe is missing in the folder above try-it. Unzip the whole zip again."
if defined PROBLEM goto fail
set "READY=%TEMP%\keltra-sim-ready-%RANDOM%%RANDOM%.txt"
if exist "%READY%" del "%READY%"
rem --join: the player writes how its start went to the ready file, also when
rem another player already runs or it cannot start (it then says why in a box).
start "" "%HERE%keltra-sim.exe" --show-window --sound --join --ready-file "%READY%"
set /a TRIES=0
:wait
if exist "%READY%" goto started
set /a TRIES+=1
if %TRIES% geq 30 (
  set "PROBLEM=The simulated player did not start within 30 seconds."
  goto fail
)
rem About a second: ping waits that long between its two echoes.
ping -n 2 127.0.0.1 >nul
goto wait
:started
set "STATE="
set /p STATE=<"%READY%"
del "%READY%"
if "%STATE:~0,7%"=="failed " exit /b 1
start "" "%HERE%..\zorvane.exe" %*
exit /b 0
:fail
echo %PROBLEM%
rem Started by a double-click, the window would close before this is read.
pause
exit /b 1
